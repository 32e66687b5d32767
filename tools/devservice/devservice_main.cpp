// devservice --port <n|0> --root <folder> --data <accounts.json> [--site s] [--cert c --key k]
// Prints the port it listens on (127.0.0.1), then serves until killed.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <thread>

#include "service.h"

namespace {
// Set only by the signal handler; main polls it every 100 ms and stops the service once it turns
// 1.
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
  devservice::Options opt;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the argument after a flag and moves i past it, so "--root x" consumes both; a flag at
    // the very end exits with status 2.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "devservice: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--port") {
      // A non-numeric port reads as 0 through atoi, which asks Start for a free port.
      opt.port = std::atoi(value().c_str());
    } else if (a == "--root") {
      opt.root = value();
    } else if (a == "--data") {
      opt.dataFile = value();
    } else if (a == "--site") {
      opt.site = value();
    } else if (a == "--cert") {
      opt.certFile = value();
    } else if (a == "--key") {
      opt.keyFile = value();
    } else {
      std::fprintf(stderr,
                   "usage: devservice --port <n|0> --root <folder> --data <accounts.json> "
                   "[--site <folder>] [--cert <pem> --key <pem>]\n");
      return 2;
    }
  }
  // The handlers go in before Start, so a signal during start-up still ends the wait loop.
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);
  devservice::DevService service;
  try {
    int port = service.Start(opt);
    // Flushed at once, so a parent reading the pipe learns the chosen port (useful with --port 0)
    // while the process keeps serving.
    std::printf("%d\n", port);
    std::fflush(stdout);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "devservice: %s\n", e.what());
    return 1;
  }
  while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  service.Stop();
  return 0;
}
