/*
 * Spreads latency passes over a capped pool of worker threads. StartPass cuts the addresses into
 * groups and queues them. Idle workers take groups from the shared deque under mutex_, echo them,
 * and pass each averaged result to the sink under sinkMutex_. The destructor sets stop_, drops the
 * queued groups and joins every worker.
 */
#include "mainwnd/latency_engine.h"

#include <algorithm>

LatencyProbeEngine::LatencyProbeEngine(std::unique_ptr<platform::IcmpEchoer> echoer, Sink sink,
                                       size_t maxThreads)
    : echoer_(std::move(echoer)),
      sink_(std::move(sink)),
      maxThreads_(std::max<size_t>(1, maxThreads)),
      groupSize_(std::max<size_t>(1, echoer_->MaxInFlight())),
      payload_(EchoPayload()) {}

LatencyProbeEngine::~LatencyProbeEngine() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    groups_.clear();
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

size_t LatencyProbeEngine::ThreadCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return threads_.size();
}

void LatencyProbeEngine::StartPass(const std::vector<std::uint32_t>& addresses) {
  if (addresses.empty()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  // Groups no larger than the echoer keeps in flight, as even as possible.
  size_t groups = (addresses.size() + groupSize_ - 1) / groupSize_;
  size_t per = (addresses.size() + groups - 1) / groups;
  for (size_t i = 0; i < addresses.size(); i += per) {
    groups_.emplace_back(addresses.begin() + static_cast<std::ptrdiff_t>(i),
                         addresses.begin() + static_cast<std::ptrdiff_t>(std::min(i + per, addresses.size())));
  }
  // Start workers for groups no idle worker will take.
  size_t wanted = groups_.size() > idle_ ? groups_.size() - idle_ : 0;
  while (wanted-- > 0 && threads_.size() < maxThreads_) threads_.emplace_back([this] { Work(); });
  wake_.notify_all();
}

void LatencyProbeEngine::Work() {
  for (;;) {
    std::vector<std::uint32_t> group;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // A worker counts as idle only while waiting, so StartPass starts no extra thread for a
      // group this worker is about to take.
      ++idle_;
      wake_.wait(lock, [this] { return stop_ || !groups_.empty(); });
      --idle_;
      if (stop_) return;
      group = std::move(groups_.front());
      groups_.pop_front();
    }
    echoer_->Echo(group, payload_, kEchoAttempts, kEchoTimeoutMs, stop_,
                  [&](size_t index, const std::vector<platform::EchoAttempt>& attempts) {
                    LatencyResult r = AverageEchoes(group[index], attempts);
                    std::lock_guard<std::mutex> lock(sinkMutex_);
                    // Results that arrive after stop_ is set are dropped instead of handed on.
                    if (!stop_) sink_(r);
                  });
  }
}
