#pragma once
// Runs latency passes over many addresses on a bounded set of worker
// threads (at most `maxThreads`, 16 by default, however long the list), so
// that a list of thousands of nodes never means thousands of threads.
// The addresses of a pass are cut into groups of the echoer's MaxInFlight
// (one address on Windows, thousands on Linux); each idle worker takes the
// next group.
//
// Ownership: the main window owns the engine as a member. Its destructor
// tells the workers to stop and joins them (a worker finishes its current
// echo, at most about one time-out), so the echoer and the sink outlive
// every worker; the engine must therefore be destroyed before whatever the
// sink refers to.
//
// Threads: constructor, StartPass and destructor on the UI thread. The sink
// runs on a worker thread, once per address of every pass, and must only
// hand the result over to the UI thread (post a window message); it is
// never called after the destructor returned. Sink calls are serialised.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "mainwnd/latency.h"
#include "platform/icmp.h"

class LatencyProbeEngine {
 public:
  using Sink = std::function<void(const LatencyResult&)>;

  LatencyProbeEngine(std::unique_ptr<platform::IcmpEchoer> echoer, Sink sink,
                     size_t maxThreads = 16);
  ~LatencyProbeEngine();
  LatencyProbeEngine(const LatencyProbeEngine&) = delete;
  LatencyProbeEngine& operator=(const LatencyProbeEngine&) = delete;

  // Queues one pass; returns at once. A pass may start while an earlier one
  // still runs: both are probed to the end.
  void StartPass(const std::vector<std::uint32_t>& addresses);

  // Worker threads started so far (never more than maxThreads).
  size_t ThreadCount() const;

 private:
  void Work();

  std::unique_ptr<platform::IcmpEchoer> echoer_;
  Sink sink_;
  const size_t maxThreads_;
  const size_t groupSize_;
  const std::array<std::uint8_t, 32> payload_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::vector<std::uint32_t>> groups_;
  std::vector<std::thread> threads_;
  size_t idle_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex sinkMutex_;
};
