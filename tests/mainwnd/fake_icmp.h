#pragma once
// A scripted echoer: each address answers with the attempts given for it
// (an address without a script never answers). It starts no thread and
// touches no network; it counts the callers inside Echo at once, and can
// hold each call for a moment so that overlapping callers show.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/icmp.h"

class FakeIcmpEchoer : public platform::IcmpEchoer {
 public:
  explicit FakeIcmpEchoer(size_t maxInFlight = 1) : maxInFlight_(maxInFlight) {}

  void Script(std::uint32_t address, std::vector<platform::EchoAttempt> attempts) {
    scripts_[address] = std::move(attempts);
  }
  void HoldEachCall(std::chrono::milliseconds ms) { hold_ = ms; }

  size_t MaxInFlight() const override { return maxInFlight_; }

  void Echo(std::span<const std::uint32_t> addresses, std::span<const std::uint8_t> payload,
            int attempts, std::uint32_t timeoutMs, const std::atomic<bool>& stop,
            const platform::EchoDone& done) override {
    int now = ++inside_;
    int seen = peak_.load();
    while (now > seen && !peak_.compare_exchange_weak(seen, now)) {
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      calls_.push_back({std::vector<std::uint8_t>(payload.begin(), payload.end()), attempts,
                        timeoutMs, addresses.size()});
    }
    for (auto waited = std::chrono::milliseconds(0); waited < hold_ && !stop.load();
         waited += std::chrono::milliseconds(1)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (size_t i = 0; i < addresses.size() && !stop.load(); ++i) {
      std::vector<platform::EchoAttempt> out(static_cast<size_t>(attempts));
      auto it = scripts_.find(addresses[i]);
      if (it != scripts_.end()) {
        std::copy_n(it->second.begin(), std::min(out.size(), it->second.size()), out.begin());
      }
      done(i, out);
    }
    --inside_;
  }

  struct Call {
    std::vector<std::uint8_t> payload;
    int attempts;
    std::uint32_t timeoutMs;
    size_t addresses;
  };
  std::vector<Call> Calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  int PeakCallers() const { return peak_.load(); }

 private:
  const size_t maxInFlight_;
  std::map<std::uint32_t, std::vector<platform::EchoAttempt>> scripts_;  // set before use
  std::chrono::milliseconds hold_{0};
  std::atomic<int> inside_{0};
  std::atomic<int> peak_{0};
  std::mutex mutex_;
  std::vector<Call> calls_;
};
