// A stand-in for the programs the client starts: prints like OpenVPN, asks
// for a user name and password on standard error, and then waits to be told
// to stop. Modes (first argument):
//   prompt <event> [ignore-term]  the OpenVPN-like dialogue, then wait
//   lines <n>                     n numbered lines on stdout, exit 0
//   echo                          copy stdin lines to stdout until EOF
//   info                          cwd, tty, session and descriptors
//   exit <code>                   exit with that code
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "test_child.h"

namespace {

std::string ReadAnswer() {
  char buf[256];
  if (!std::fgets(buf, sizeof buf, stdin)) return "<eof>";
  std::string s(buf);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

int Prompt(const std::string& event, bool ignoreTerm) {
  PrepareStop(event);
  if (ignoreTerm) IgnoreStopSignal();
  std::printf("OpenVPN 2.6 test child starting in %s\r\n",
              std::filesystem::current_path().string().c_str());
  std::fprintf(stderr, "Enter Auth Username:");
  std::string user = ReadAnswer();
  std::fprintf(stderr, "Enter Auth Password:");
  std::string pass = ReadAnswer();
  std::printf("user=[%s] pass=[%s] tty=%d\r\n", user.c_str(), pass.c_str(),
              StdinIsTerminal() ? 1 : 0);
  std::printf("Initialization Sequence Completed\r\n");
  WaitForStop();
  std::printf("SIGTERM received, process exiting\r\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  BinaryStdio();
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "prompt")
    return Prompt(argc > 2 ? argv[2] : "volan_test_event",
                  argc > 3 && std::strcmp(argv[3], "ignore-term") == 0);
  if (mode == "lines") {
    int n = argc > 2 ? std::atoi(argv[2]) : 1;
    for (int i = 0; i < n; ++i) std::printf("line %d\r\n", i);
    return 0;
  }
  if (mode == "echo") {
    char buf[1024];
    while (std::fgets(buf, sizeof buf, stdin)) std::fputs(buf, stdout);
    return 0;
  }
  if (mode == "info") {
    std::printf("cwd=%s\r\n", std::filesystem::current_path().string().c_str());
    std::printf("tty=%d session=%d fds=%s\r\n", StdinIsTerminal() ? 1 : 0, OwnSession() ? 1 : 0,
                OpenDescriptors().c_str());
    return 0;
  }
  if (mode == "exit") return argc > 2 ? std::atoi(argv[2]) : 0;
  std::fprintf(stderr, "unknown mode\n");
  return 64;
}
