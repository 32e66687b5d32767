// The system's echoer against the loopback address (the only address a test
// may reach outside its own namespaces): five requests, five replies; and a
// whole probe through it.
#include <gtest/gtest.h>

#include "mainwnd/latency.h"
#include "platform/icmp.h"

namespace {

constexpr std::uint32_t kLoopback = 0x0100007F;  // 127.0.0.1 in network order (little-endian hosts)

TEST(IcmpLoopback, FiveEchoesComeBack) {
  auto echoer = platform::CreateIcmpEchoer();
  ASSERT_GE(echoer->MaxInFlight(), 1u);
  auto payload = EchoPayload();
  std::atomic<bool> stop{false};
  std::vector<platform::EchoAttempt> got;
  int calls = 0;
  const std::uint32_t one[] = {kLoopback};
  echoer->Echo(one, payload, 5, 1000, stop, [&](size_t index, const auto& attempts) {
    EXPECT_EQ(index, 0u);
    got = attempts;
    ++calls;
  });
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(got.size(), 5u);
  for (const auto& a : got) EXPECT_TRUE(a.replied);
  LatencyResult r = ProbeLatency(*echoer, kLoopback, payload);
  EXPECT_EQ(r.status, 0u);
  EXPECT_EQ(r.address, kLoopback);
}

TEST(IcmpLoopback, AStoppedCallReportsNothing) {
  auto echoer = platform::CreateIcmpEchoer();
  auto payload = EchoPayload();
  std::atomic<bool> stop{true};
  int calls = 0;
  const std::uint32_t two[] = {kLoopback, kLoopback};
  echoer->Echo(two, payload, 5, 1000, stop, [&](size_t, const auto&) { ++calls; });
  EXPECT_EQ(calls, 0);
}

}  // namespace
