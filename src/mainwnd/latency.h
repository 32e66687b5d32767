#pragma once
// Latency of a node: five ICMP echoes of 32 bytes 'E', each waiting at most
// 1000 ms, averaged; and the main window's book of the values it shows.
// Threads: the free functions any thread (ProbeLatency blocks: workers
// only); LatencyBook the UI thread only.
#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>

#include "platform/icmp.h"

inline constexpr std::uint32_t kIcmpSuccess = 0;
inline constexpr std::uint32_t kIcmpTimedOut = 11010;  // the IP Helper request time-out
inline constexpr int kEchoAttempts = 5;
inline constexpr std::uint32_t kEchoTimeoutMs = 1000;

struct LatencyResult {
  std::uint32_t address = 0;  // IPv4, network byte order
  std::uint32_t status = kIcmpTimedOut;
  std::uint32_t rttMs = 0;    // the average when status is 0
};

// 32 bytes, each 0x45.
std::array<std::uint8_t, 32> EchoPayload();

// The averaging rule: no reply -> timed out; otherwise the mean of the
// replies' times (integer), except that with all five answered the largest
// is dropped first and the rest divided by four. Pure; any thread.
LatencyResult AverageEchoes(std::uint32_t address, std::span<const platform::EchoAttempt> attempts);

// One address through `echoer`: five echoes, then AverageEchoes. Blocks the
// calling thread for up to about five seconds; worker threads only.
LatencyResult ProbeLatency(platform::IcmpEchoer& echoer, std::uint32_t address,
                           std::span<const std::uint8_t> payload);

// "%dms", or `timeoutText` (the text of "str_ping_timeout") when the probe
// failed or measured 0 ms.
std::string LatencyCellText(const LatencyResult& result, const std::string& timeoutText);
// The cell for a cached value (0 = no valid measurement).
std::string CachedCellText(std::uint32_t ms, const std::string& timeoutText);

// What the main window keeps about latency. UI thread only: results reach
// it by posted message (see LatencyProbeEngine).
class LatencyBook {
 public:
  // A pass over `count` rows starts: they are all pending.
  void PassStarted(size_t count) { pending_ += count; }
  // A result arrived. `shown`: whether its address is in the shown list;
  // when not, it is dropped (the cache keeps its old value). The pending
  // count goes down in either case. True when the result was taken.
  bool Apply(const LatencyResult& result, bool shown);
  // LatencyByIp; 0 when never measured or timed out.
  std::uint32_t LatencyByIp(std::uint32_t address) const;
  size_t PendingProbes() const { return pending_; }

 private:
  std::map<std::uint32_t, std::uint32_t> latencyByIp_;
  size_t pending_ = 0;
};
