// Stands in for openvpn.exe and tapinstall.exe in the Windows tests:
//   --show-adapters       prints adapters.txt of the current folder
//   install ...           (as tapinstall.exe) prints install.txt
//   --config F --service E 0
//                         makes the event E, prompts on standard error for
//                         the user name and password, reports completion
//                         for alice / pw-s3cret (AUTH_FAILED otherwise) and
//                         waits until E is set.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string FileText(const char* name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string ReadAnswer() {
  char buf[256];
  if (!std::fgets(buf, sizeof buf, stdin)) return "<eof>";
  std::string s(buf);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

int RunTunnel(const char* config, const char* event) {
  HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, event);
  const std::string text = FileText(config);
  if (!stop || text.empty()) {
    std::printf("Options error: cannot use %s\r\n", config);
    return 1;
  }
  std::printf("OpenVPN stand-in: %.40s\r\n", text.substr(text.find("remote")).c_str());
  // OpenVPN's report and its prompts reach the reader as separate pieces.
  Sleep(100);
  std::fprintf(stderr, "Enter Auth Username:");
  const std::string user = ReadAnswer();
  Sleep(100);
  std::fprintf(stderr, "Enter Auth Password:");
  const std::string password = ReadAnswer();
  Sleep(100);
  if (user != "alice" || password != "pw-s3cret") {
    std::printf("AUTH: Received control message: AUTH_FAILED\r\n");
    return 0;
  }
  std::printf("Initialization Sequence Completed\r\n");
  WaitForSingleObject(stop, INFINITE);
  std::printf("SIGTERM[hard,] received, process exiting\r\n");
  CloseHandle(stop);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  const char* config = nullptr;
  const char* event = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--show-adapters") == 0) {
      std::fputs(FileText("adapters.txt").c_str(), stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "install") == 0) {
      std::fputs(FileText("install.txt").c_str(), stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--config") == 0 && i + 1 < argc) config = argv[++i];
    if (std::strcmp(argv[i], "--service") == 0 && i + 1 < argc) event = argv[++i];
  }
  if (!config || !event) {
    std::printf("Options error: --config and --service needed\r\n");
    return 1;
  }
  return RunTunnel(config, event);
}
