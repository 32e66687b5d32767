/*
 * Turns the ICMP echo attempts for an address into one latency figure, formats it for a list cell,
 * and keeps the UI side's cache of shown values. ProbeLatency runs one address through the echoer
 * while the caller waits, and hands its attempts to AverageEchoes.
 */
#include "mainwnd/latency.h"

#include <algorithm>
#include <cstdio>
#include <vector>

std::array<std::uint8_t, 32> EchoPayload() {
  std::array<std::uint8_t, 32> payload;
  payload.fill(0x45);
  return payload;
}

LatencyResult AverageEchoes(std::uint32_t address,
                            std::span<const platform::EchoAttempt> attempts) {
  std::uint64_t sum = 0;
  std::uint32_t largest = 0;
  std::uint32_t count = 0;
  for (const auto& a : attempts) {
    if (!a.replied) continue;
    sum += a.rttMs;
    largest = std::max(largest, a.rttMs);
    ++count;
  }
  LatencyResult r;
  r.address = address;
  if (count == 0) return r;
  // Example: replies of 10, 20, 30, 40 and 100 sum to 200; dropping 100 leaves 100/4 = 25. Four
  // replies of 10, 20, 30 and 100 drop nothing: 160/4 = 40.
  if (count == static_cast<std::uint32_t>(kEchoAttempts)) {
    sum -= largest;
    count = kEchoAttempts - 1;
  }
  r.status = kIcmpSuccess;
  r.rttMs = static_cast<std::uint32_t>(sum / count);
  return r;
}

LatencyResult ProbeLatency(platform::IcmpEchoer& echoer, std::uint32_t address,
                           std::span<const std::uint8_t> payload) {
  // Stays timed out if the echoer never reports the address through the callback.
  LatencyResult result;
  result.address = address;
  std::atomic<bool> stop{false};
  const std::uint32_t one[1] = {address};
  echoer.Echo(one, payload, kEchoAttempts, kEchoTimeoutMs, stop,
              [&](size_t, const std::vector<platform::EchoAttempt>& attempts) {
                result = AverageEchoes(address, attempts);
              });
  return result;
}

std::string CachedCellText(std::uint32_t ms, const std::string& timeoutText) {
  // A measured 0 ms shares the time-out text, because 0 also marks no valid measurement.
  if (ms == 0) return timeoutText;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ums", ms);
  return buf;
}

std::string LatencyCellText(const LatencyResult& result, const std::string& timeoutText) {
  return CachedCellText(result.status == kIcmpSuccess ? result.rttMs : 0, timeoutText);
}

bool LatencyBook::Apply(const LatencyResult& result, bool shown) {
  // Guarded so that a result with no pass counted cannot wrap the unsigned count.
  if (pending_ > 0) --pending_;
  if (!shown) return false;
  latencyByIp_[result.address] = result.status == kIcmpSuccess ? result.rttMs : 0;
  return true;
}

std::uint32_t LatencyBook::LatencyByIp(std::uint32_t address) const {
  auto it = latencyByIp_.find(address);
  return it == latencyByIp_.end() ? 0 : it->second;
}
