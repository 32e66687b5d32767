// Entry point of the tunnel tests: builds the lab, runs the tests in a child
// process that lives in the client namespace, and takes the lab down again
// however the child ended. Without root, namespaces or the tools, every test
// reports SKIPPED with the reason.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "tunnel_env.h"
#include "tunnel_lab.h"

namespace {

volatile sig_atomic_t g_child = 0;

void StopChild(int) {
  if (g_child > 0) kill(g_child, SIGKILL);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  std::string why = lab::TunnelLab::Unavailable();
  if (!why.empty()) {
    SetLabUnavailable(why);
    return RUN_ALL_TESTS();
  }
  lab::TunnelLab::RemoveStale();
  lab::TunnelLab tunnelLab;
  if (!tunnelLab.Create(&why)) {
    SetLabUnavailable("cannot build the lab: " + why);
    return RUN_ALL_TESTS();
  }
  // Nothing here has started a thread yet, so the child can move into the
  // client namespace as a whole.
  pid_t child = fork();
  if (child == 0) {
    if (!tunnelLab.EnterClient())
      SetLabUnavailable("cannot enter the client namespace");
    else
      SetLab(&tunnelLab);
    std::exit(RUN_ALL_TESTS());
  }
  int code = 1;
  if (child > 0) {
    g_child = child;
    struct sigaction sa {};
    sa.sa_handler = StopChild;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    code = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
  }
  tunnelLab.Remove();
  return code;
}
