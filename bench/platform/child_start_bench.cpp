// The start of a child tied to this program (the OpenVPN way: parent-death
// signal on Linux, a job object on Windows) against a plain start of the same
// child, in a process holding a large resident memory as the client does.
// The start must not grow with our memory (a fork copies it). Prints medians
// and their ratio; both are measured in this run, alternating.
//
// Usage: child_start_bench [starts=200] [resident MB=200]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/process_info.h"

namespace {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--exit") == 0) return 0;
  const int starts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const long mb = argc > 2 ? std::max(0, std::atoi(argv[2])) : 200;
  // Touched, so it is resident and mapped page by page.
  std::vector<char> resident(static_cast<size_t>(mb) << 20);
  for (size_t i = 0; i < resident.size(); i += 4096) resident[i] = 1;

  const std::string self = "\"" + platform::ModuleFileName() + "\" --exit";
  std::vector<double> tied, plain;
  for (int i = 0; i < starts; ++i) {
    for (bool tie : {i % 2 == 0, i % 2 != 0}) {
      platform::ChildStdio stdio;
      stdio.endWithStarter = tie;
      int error = 0;
      const auto t0 = std::chrono::steady_clock::now();
      platform::ChildProcess child = platform::StartHiddenChild(self, stdio, &error);
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      if (!child.Valid()) {
        std::fprintf(stderr, "child_start_bench: start failed: %d\n", error);
        return 1;
      }
      child.Wait(-1);
      (tie ? tied : plain).push_back(ms);
    }
  }
  const double ratio = Median(plain) > 0 ? Median(tied) / Median(plain) : 0;
  std::printf("child start with %ld MB resident: tied median %.3f ms, plain median %.3f ms "
              "(%d each), ratio %.2f (goal <= 1.10)\n",
              mb, Median(tied), Median(plain), starts, ratio);
  return 0;
}
