// A stand-in for the programs the client starts: prints like OpenVPN, asks
// for a user name and password on standard error, and then waits to be told
// to stop. Modes (first argument):
//   prompt <event> [ignore-term]  the OpenVPN-like dialogue, then wait
//   lines <n>                     n numbered lines on stdout, exit 0
//   echo                          copy stdin lines to stdout until EOF
//   info                          cwd, tty, session and descriptors
//   exit <code>                   exit with that code
//   wait <event>                  print "waiting", then wait to be told to stop
//   orphan <event> <record> [untied]
//                                 start a "wait" child tied to this process
//                                 (unless "untied"; its standard error on our
//                                 output), record it in <record>, print
//                                 "ready" once it waits, then die abruptly
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/pipe.h"
#include "platform/process.h"
#include "platform/process_info.h"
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

int Wait(const std::string& event) {
  PrepareStop(event);
  std::printf("waiting\r\n");
  WaitForStop();
  return 0;
}

int Orphan(const std::string& event, const std::string& record, bool tied) {
  auto mine = platform::MakePipe(platform::PipeUse::ChildOutput);
  if (!mine) return 2;
  // Never closed: this process dies with it open.
  platform::PipeEnd out(StdoutNative());
  platform::ChildStdio stdio{nullptr, &mine->write, &out};
  stdio.endWithStarter = tied;
  int error = 0;
  platform::ChildProcess child = platform::StartHiddenChild(
      "\"" + platform::ModuleFileName() + "\" wait " + event, stdio, &error);
  if (!child.Valid()) {
    std::printf("start failed: %d\r\n", error);
    return 3;
  }
  mine->write.Close();
  if (!platform::RecordChild(record, child)) std::printf("not recorded\r\n");
  // The whole line: a write after we are gone would end it (SIGPIPE).
  std::string seen;
  char buf[256];
  size_t got = 0;
  while (seen.find("waiting\r\n") == std::string::npos &&
         platform::ReadPipe(mine->read, buf, sizeof buf, &got) == platform::PipeStatus::Ok)
    seen.append(buf, got);
  if (seen.find("waiting\r\n") == std::string::npos) return 4;
  std::printf("ready %ld\r\n", child.Id());
  DieAbruptly();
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
  if (mode == "wait") return Wait(argc > 2 ? argv[2] : "volan_test_event");
  if (mode == "orphan" && argc > 3)
    return Orphan(argv[2], argv[3], !(argc > 4 && std::strcmp(argv[4], "untied") == 0));
  if (mode == "exit") return argc > 2 ? std::atoi(argv[2]) : 0;
  std::fprintf(stderr, "unknown mode\n");
  return 64;
}
