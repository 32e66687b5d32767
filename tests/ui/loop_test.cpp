// The headless loop keeps the event-loop contract: a nested loop ends when
// its condition turns true on another thread, with no message to wake it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "ui/backend/headless/headless.h"
#include "ui/core/backend.h"

namespace {

TEST(HeadlessLoop, RunLoopSeesAConditionSetOnAnotherThread) {
  ui::HeadlessDriver driver;
  driver.SetIdleLimit(5000);
  std::atomic<bool> done{false};
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    done = true;
  });
  const int code = ui::GetBackend().RunLoop([&] { return done.load(); });
  setter.join();
  // Before, the loop slept its whole idle limit and gave up as stalled (-1).
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(driver.Stalled());
}

}  // namespace
