// The latency rules (averaging, cell texts, the window's book) and the probe
// engine's thread bound, over a scripted echoer.
#include "mainwnd/latency.h"
#include "mainwnd/latency_engine.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>

#include "mainwnd/fake_icmp.h"

namespace {

using platform::EchoAttempt;
// Value-initialised: replied is false and the time is 0, a lost echo.
constexpr EchoAttempt kLost{};
// A reply that came back after `ms` milliseconds.
EchoAttempt Ms(std::uint32_t ms) { return {true, ms}; }

// One averaging input with the expected status, round trip and cell text.
struct AverageCase {
  const char* name;
  std::vector<EchoAttempt> attempts;
  std::uint32_t status;
  std::uint32_t ms;
  const char* cell;
};

TEST(Latency, AveragingRuleAndCellText) {
  // Worked cases: five replies 10,20,30,40,100 drop the 100 and give (10+20+30+40)/4 = 25; four
  // replies keep their largest, 160/4 = 40; 1 and 2 truncate to 1; five 5s drop one 5, 20/4 = 5;
  // all 0 ms gives status 0 but the cell reads as time-out.
  const AverageCase cases[] = {
      {"five replies drop the largest", {Ms(10), Ms(20), Ms(30), Ms(40), Ms(100)}, 0, 25, "25ms"},
      {"four replies keep it", {Ms(10), Ms(20), Ms(30), Ms(100), kLost}, 0, 40, "40ms"},
      {"a lost one first", {kLost, Ms(10), Ms(20), Ms(30), Ms(100)}, 0, 40, "40ms"},
      {"one reply", {Ms(7), kLost, kLost, kLost, kLost}, 0, 7, "7ms"},
      {"none", {kLost, kLost, kLost, kLost, kLost}, kIcmpTimedOut, 0, "timeout"},
      {"truncated mean", {Ms(1), Ms(2), kLost, kLost, kLost}, 0, 1, "1ms"},
      {"0 ms reads as no measurement", {Ms(0), Ms(0), Ms(0), Ms(0), Ms(0)}, 0, 0, "timeout"},
      {"equal largest dropped once", {Ms(5), Ms(5), Ms(5), Ms(5), Ms(5)}, 0, 5, "5ms"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The address passes through unchanged whatever the attempts.
    LatencyResult r = AverageEchoes(0x0100007F, c.attempts);
    EXPECT_EQ(r.address, 0x0100007Fu);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.rttMs, c.ms);
    EXPECT_EQ(LatencyCellText(r, "timeout"), c.cell);
  }
}

// A probe is one echoer call of five attempts with a 1000 ms time-out and a 32-byte payload of
// 0x45; address 43 has no script and times out.
TEST(Latency, ProbeSendsFiveEchoesOf32LettersE) {
  FakeIcmpEchoer echoer;
  echoer.Script(42, {Ms(10), Ms(20), Ms(30), Ms(40), Ms(100)});
  auto payload = EchoPayload();
  LatencyResult r = ProbeLatency(echoer, 42, payload);
  EXPECT_EQ(r.status, 0u);
  EXPECT_EQ(r.rttMs, 25u);
  auto calls = echoer.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].payload, std::vector<std::uint8_t>(32, 0x45));
  EXPECT_EQ(calls[0].attempts, 5);
  EXPECT_EQ(calls[0].timeoutMs, 1000u);
  EXPECT_EQ(ProbeLatency(echoer, 43, payload).status, kIcmpTimedOut);
}

TEST(LatencyBook, DropsResultsForRowsNoLongerShownButCountsThem) {
  LatencyBook book;
  // Each PassStarted adds its row count to the pending probes, so 3 + 1 = 4.
  book.PassStarted(3);
  book.PassStarted(1);  // a second pass before the first ended
  EXPECT_EQ(book.PendingProbes(), 4u);
  EXPECT_TRUE(book.Apply({1, 0, 30}, true));
  EXPECT_TRUE(book.Apply({2, kIcmpTimedOut, 0}, true));
  // Apply counts a result as done even when its row is no longer shown, but returns false and
  // stores no value; pending goes 4 → 1 over these three calls.
  EXPECT_FALSE(book.Apply({3, 0, 50}, false));  // its row went away: dropped
  EXPECT_EQ(book.LatencyByIp(1), 30u);
  EXPECT_EQ(book.LatencyByIp(2), 0u);
  EXPECT_EQ(book.LatencyByIp(3), 0u);
  EXPECT_EQ(book.PendingProbes(), 1u);
  EXPECT_TRUE(book.Apply({1, kIcmpTimedOut, 0}, true));  // a later time-out clears the value
  EXPECT_EQ(book.LatencyByIp(1), 0u);
  EXPECT_EQ(book.PendingProbes(), 0u);
  // The connected case redraws the cache; never measured reads as time-out.
  EXPECT_EQ(CachedCellText(book.LatencyByIp(9), "timeout"), "timeout");
  EXPECT_EQ(CachedCellText(123, "timeout"), "123ms");
}

// Results handed over to the "window thread" (the test thread) as a posted
// message would be.
class Mailbox {
 public:
  void Post(const LatencyResult& r) {
    // Pushes and notifies under the lock, so a WaitFor waiting on the condition cannot miss the
    // result.
    std::lock_guard<std::mutex> lock(mutex_);
    results_.push_back(r);
    cv_.notify_all();
  }
  // Blocks until at least n results have arrived and returns a copy of all of them.
  std::vector<LatencyResult> WaitFor(size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [&] { return results_.size() >= n; });
    return results_;
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return results_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<LatencyResult> results_;
};

// 2000 addresses, one per echoer call; every third gets a single reply of i % 100 + 1 ms, e.g.
// address 3 gives 4 ms, and the rest are unscripted and time out.
TEST(LatencyProbeEngine, TwoThousandRowsUseAtMostSixteenThreads) {
  auto fake = std::make_unique<FakeIcmpEchoer>(1);  // one address per call, as on Windows
  FakeIcmpEchoer* echoer = fake.get();
  std::vector<std::uint32_t> addresses;
  for (std::uint32_t i = 1; i <= 2000; ++i) {
    addresses.push_back(i);
    if (i % 3 == 0) echoer->Script(i, {Ms(i % 100 + 1), kLost, kLost, kLost, kLost});
  }
  // Holding each call 1 ms keeps calls overlapping long enough for the engine to spread them over
  // threads.
  echoer->HoldEachCall(std::chrono::milliseconds(1));
  Mailbox box;
  LatencyBook book;
  {
    LatencyProbeEngine engine(std::move(fake), [&](const LatencyResult& r) { box.Post(r); });
    book.PassStarted(addresses.size());
    engine.StartPass(addresses);
    // All 2000 results are waited for before the thread count is read.
    auto results = box.WaitFor(addresses.size());
    EXPECT_LE(engine.ThreadCount(), 16u);
    EXPECT_GE(engine.ThreadCount(), 2u);  // it does spread the work
    std::set<std::uint32_t> seen;
    for (const auto& r : results) {
      // Each address must be reported exactly once.
      EXPECT_TRUE(seen.insert(r.address).second) << "twice: " << r.address;
      if (r.address % 3 == 0) {
        EXPECT_EQ(r.status, 0u);
        EXPECT_EQ(r.rttMs, r.address % 100 + 1);
      } else {
        EXPECT_EQ(r.status, kIcmpTimedOut);
      }
      // Every result is applied as shown, so the pending count falls from 2000 to 0.
      book.Apply(r, true);
    }
    EXPECT_EQ(seen.size(), addresses.size());
    EXPECT_EQ(book.PendingProbes(), 0u);
  }
}

TEST(LatencyProbeEngine, ManyAddressesInFlightShareOneThread) {
  // MaxInFlight 4096 exceeds the 1000 addresses, so one echoer call on one thread covers the whole
  // pass.
  auto fake = std::make_unique<FakeIcmpEchoer>(4096);  // as on Linux
  FakeIcmpEchoer* echoer = fake.get();
  Mailbox box;
  LatencyProbeEngine engine(std::move(fake), [&](const LatencyResult& r) { box.Post(r); });
  std::vector<std::uint32_t> addresses(1000);
  for (std::uint32_t i = 0; i < 1000; ++i) addresses[i] = i + 1;
  engine.StartPass(addresses);
  box.WaitFor(1000);
  EXPECT_EQ(engine.ThreadCount(), 1u);
  EXPECT_EQ(echoer->Calls().size(), 1u);
  EXPECT_EQ(echoer->PeakCallers(), 1);
}

// Calls are held for 60 s, longer than the test runs; destroying the engine mid-pass must stop and
// join its workers and deliver no result afterwards.
TEST(LatencyProbeEngine, DestroyedMidPassJoinsItsWorkersAndGoesQuiet) {
  auto fake = std::make_unique<FakeIcmpEchoer>(1);
  fake->HoldEachCall(std::chrono::milliseconds(60000));  // until told to stop
  Mailbox box;
  std::vector<std::uint32_t> addresses(100);
  for (std::uint32_t i = 0; i < 100; ++i) addresses[i] = i + 1;
  {
    LatencyProbeEngine engine(std::move(fake), [&](const LatencyResult& r) { box.Post(r); });
    engine.StartPass(addresses);
    // A second pass starts while the first is still pending, so two passes' workers are running
    // when the engine is destroyed.
    engine.StartPass(addresses);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }  // must return (the ctest time-out catches a hang) and deliver nothing more
  EXPECT_EQ(box.Count(), 0u);
}

}  // namespace
