// The Linux echoer and the probe engine on real ICMP, inside namespaces the
// test makes: a few addresses answer, a few never do. Once with ping
// sockets, once with the raw socket the echoer falls back to.
#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "mainwnd/latency_engine.h"
#include "mainwnd/netns_lab_linux.h"
#include "platform/icmp.h"

namespace {

class IcmpNetns : public ::testing::TestWithParam<bool> {};

TEST_P(IcmpNetns, AnsweringAddressesReplyFiveTimesSilentOnesNever) {
  NetnsLab lab(GetParam() ? "pg" : "raw");
  std::string why = lab.Make(4, 3, GetParam());
  ASSERT_EQ(why, "");  // root and namespaces are part of the test machine
  std::vector<std::uint32_t> all = lab.Answering();
  all.insert(all.end(), lab.Silent().begin(), lab.Silent().end());

  std::map<std::uint32_t, std::vector<platform::EchoAttempt>> echoes;
  std::map<std::uint32_t, LatencyResult> results;
  std::mutex mutex;
  ASSERT_TRUE(lab.Run([&] {
    auto echoer = platform::CreateIcmpEchoer();
    std::atomic<bool> stop{false};
    auto payload = EchoPayload();
    echoer->Echo(all, payload, 5, 1000, stop,
                 [&](size_t i, const std::vector<platform::EchoAttempt>& a) { echoes[all[i]] = a; });
    // And the engine with its workers in the namespace.
    LatencyProbeEngine engine(platform::CreateIcmpEchoer(), [&](const LatencyResult& r) {
      std::lock_guard<std::mutex> lock(mutex);
      results[r.address] = r;
    });
    engine.StartPass(all);
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (results.size() == all.size()) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }));
  ASSERT_EQ(echoes.size(), all.size());
  for (std::uint32_t a : lab.Answering()) {
    ASSERT_EQ(echoes[a].size(), 5u);
    for (const auto& e : echoes[a]) EXPECT_TRUE(e.replied);
    EXPECT_EQ(results[a].status, 0u);
  }
  for (std::uint32_t a : lab.Silent()) {
    ASSERT_EQ(echoes[a].size(), 5u);
    for (const auto& e : echoes[a]) EXPECT_FALSE(e.replied);
    EXPECT_EQ(results[a].status, kIcmpTimedOut);
  }
}

INSTANTIATE_TEST_SUITE_P(Sockets, IcmpNetns, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "PingSocket" : "RawSocket"; });

}  // namespace
