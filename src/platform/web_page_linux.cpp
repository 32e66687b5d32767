#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include <string>

#include "platform/web_page.h"

extern char** environ;

namespace platform {

bool OpenWebPage(const std::string& url) {
  if (!IsWebAddress(url)) return false;
  // The address is one argument of xdg-open, never shell text.
  std::string program = "xdg-open";
  std::string arg = url;
  char* argv[] = {program.data(), arg.data(), nullptr};
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, program.c_str(), nullptr, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return false;
  // xdg-open ends soon after handing the page over; reap it.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

}  // namespace platform
