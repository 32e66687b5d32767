// A latency pass over 1,000 nodes of which 300 never answer, the 700 others
// behind a veth pair in a namespace of their own. Three runs in one process:
//   baseline  one thread, one ping socket, five rounds over every address
//             (send all, read while sending, wait out the round's time-out)
//   engine    LatencyProbeEngine as the main window uses it (<= 16 threads)
//   per-row   one thread per row, each probing its own address (how a naive
//             window would do it)
// Prints wall time, replies, threads and peak memory of each, and the
// engine's ratios to the baseline. Root only.
#include <arpa/inet.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mainwnd/latency.h"
#include "mainwnd/latency_engine.h"
#include "mainwnd/netns_lab_linux.h"

namespace {

using Clock = std::chrono::steady_clock;

// Returns the number after the first /proc/self/status line that starts with name, or -1 if there
// is none. The unit is whatever the field uses, kB for VmHWM.
long StatusField(const char* name) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(name, 0) == 0) return std::atol(line.c_str() + std::strlen(name));
  }
  return -1;
}
// Writing 5 to clear_refs resets the peak resident size, so each run's VmHWM covers that run only.
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Samples the process's thread count until stopped.
class ThreadPeak {
 public:
  // t_ is declared after stop_ and peak_, so both are set up before the sampler thread starts.
  // peak_ is read only after join, which makes the sampler's writes visible.
  ThreadPeak() : t_([this] {
      while (!stop_) {
        // Threads beyond main, the namespace thread and the sampler.
        long n = StatusField("Threads:") - 3;
        if (n > peak_) peak_ = n;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }) {}
  long Stop() {
    stop_ = true;
    t_.join();
    return peak_;
  }

 private:
  std::atomic<bool> stop_{false};
  long peak_ = 0;
  std::thread t_;
};

// One run's figures for the result table. threads is the sampled peak beyond the three fixed
// threads, and peakKb is VmHWM after the run.
struct Run {
  double seconds = 0;
  size_t replies = 0;  // echo replies (baseline) or addresses measured (others)
  long threads = 0;
  long peakKb = 0;
};

Run Baseline(const std::vector<std::uint32_t>& all) {
  Run r;
  ResetPeakMemory();
  ThreadPeak peak;
  auto start = Clock::now();
  // An unprivileged ICMP datagram socket, on which the kernel fills in the identifier and
  // checksum. If it cannot be opened, fd < 0, the loop never runs, and the run reports zero
  // replies.
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, IPPROTO_ICMP);
  unsigned char packet[8 + 32];
  std::memset(packet + 8, 0x45, 32);
  unsigned char buf[1500];
  // Reads until the non-blocking socket has nothing left. Every datagram counts, so 700 answering
  // nodes over five rounds give 3500.
  auto drain = [&] {
    while (::recv(fd, buf, sizeof buf, 0) > 0) ++r.replies;
  };
  for (int round = 0; round < kEchoAttempts && fd >= 0; ++round) {
    for (size_t i = 0; i < all.size(); ++i) {
      std::memset(packet, 0, 8);
      packet[0] = ICMP_ECHO;
      // The sequence field carries the low 16 bits of the index. For example, i = 700 gives bytes
      // 0x02 and 0xBC.
      packet[6] = static_cast<unsigned char>(i >> 8);
      packet[7] = static_cast<unsigned char>(i);
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_addr.s_addr = all[i];
      // When the send buffer is full, replies are drained before retrying, so a full buffer never
      // drops a probe.
      while (::sendto(fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0 &&
             errno == EAGAIN) {
        drain();
      }
      drain();
    }
    // Each round waits out the whole time-out, polling every 20 ms. A round therefore lasts at
    // least kEchoTimeoutMs, however fast the replies come.
    auto until = Clock::now() + std::chrono::milliseconds(kEchoTimeoutMs);
    while (Clock::now() < until) {
      pollfd p{fd, POLLIN, 0};
      ::poll(&p, 1, 20);
      drain();
    }
  }
  if (fd >= 0) ::close(fd);
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  r.threads = peak.Stop();
  r.peakKb = StatusField("VmHWM:");
  return r;
}

Run Engine(const std::vector<std::uint32_t>& all, size_t* answered) {
  Run r;
  ResetPeakMemory();
  ThreadPeak peak;
  auto start = Clock::now();
  std::mutex m;
  size_t done = 0;
  *answered = 0;
  {
    // The callback can run on engine threads, so done and answered are changed under m. done
    // counts every result and answered only the successes.
    LatencyProbeEngine engine(platform::CreateIcmpEchoer(), [&](const LatencyResult& res) {
      std::lock_guard<std::mutex> lock(m);
      ++done;
      if (res.status == kIcmpSuccess) ++*answered;
    });
    engine.StartPass(all);
    // Polls every 2 ms until there is a result for each address. The run never ends if a result is
    // missing.
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(m);
        if (done == all.size()) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Timed before the engine is destroyed at the end of the block, so its teardown is not
    // included.
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  }
  r.replies = done;
  r.threads = peak.Stop();
  r.peakKb = StatusField("VmHWM:");
  return r;
}

Run PerRow(const std::vector<std::uint32_t>& all, size_t* answered) {
  Run r;
  ResetPeakMemory();
  ThreadPeak peak;
  auto start = Clock::now();
  std::atomic<size_t> ok{0}, done{0};
  std::vector<std::thread> threads;
  auto payload = EchoPayload();
  for (std::uint32_t a : all) {
    // One thread and one echoer per address, all started at once. With 1000 addresses the sampler
    // should see about 1000 threads.
    threads.emplace_back([&, a] {
      auto echoer = platform::CreateIcmpEchoer();
      if (ProbeLatency(*echoer, a, payload).status == kIcmpSuccess) ++ok;
      ++done;
    });
  }
  for (auto& t : threads) t.join();
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  r.replies = done;
  *answered = ok;
  r.threads = peak.Stop();
  r.peakKb = StatusField("VmHWM:");
  return r;
}

}  // namespace

int main() {
  NetnsLab lab("bench");
  // An empty string means success, otherwise it is the reason for failure. Answering addresses
  // come first in all, and silent ones follow.
  std::string why = lab.Make(700, 300, true);
  if (!why.empty()) {
    std::fprintf(stderr, "latency_bench: %s\n", why.c_str());
    return 1;
  }
  std::vector<std::uint32_t> all = lab.Answering();
  all.insert(all.end(), lab.Silent().begin(), lab.Silent().end());
  Run base, engine, perRow;
  size_t engineOk = 0, perRowOk = 0;
  // All three runs execute inside the lab's namespace, one after another, so they do not compete.
  // false means the namespace could not be entered.
  bool ok = lab.Run([&] {
    base = Baseline(all);
    engine = Engine(all, &engineOk);
    perRow = PerRow(all, &perRowOk);
  });
  if (!ok) {
    std::fprintf(stderr, "latency_bench: cannot enter the namespace\n");
    return 1;
  }
  std::printf("1000 nodes (700 answering, 300 silent), 5 echoes of 1000 ms each\n");
  std::printf("%-9s %8s %10s %8s %12s\n", "run", "wall s", "answered", "workers", "peak RSS KiB");
  std::printf("%-9s %8.2f %10zu %8ld %12ld   (echo replies; 3500 expected)\n", "baseline", base.seconds,
              base.replies, base.threads, base.peakKb);
  std::printf("%-9s %8.2f %10zu %8ld %12ld   (of %zu results)\n", "engine", engine.seconds, engineOk,
              engine.threads, engine.peakKb, engine.replies);
  std::printf("%-9s %8.2f %10zu %8ld %12ld   (of %zu results)\n", "per-row", perRow.seconds, perRowOk,
              perRow.threads, perRow.peakKb, perRow.replies);
  // A zero thread or memory count for the engine is replaced by 1, which avoids dividing by zero.
  std::printf("engine / baseline: wall %.2f, workers %ld vs %ld; per-row / engine: wall %.2f, "
              "workers %.0fx, peak memory %.2fx\n",
              engine.seconds / base.seconds, engine.threads, base.threads,
              perRow.seconds / engine.seconds,
              static_cast<double>(perRow.threads) / static_cast<double>(engine.threads ? engine.threads : 1),
              static_cast<double>(perRow.peakKb) / static_cast<double>(engine.peakKb ? engine.peakKb : 1));
  std::printf("goal: engine wall <= 6 s with <= 16 threads: %s\n",
              engine.seconds <= 6.0 && engine.threads <= 16 ? "met" : "NOT met");
  return 0;
}
