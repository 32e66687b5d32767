// The GTK back end's loop on the main thread: a nested loop ends when its
// condition turns true on another thread, with nothing else to wake GLib.
// Needs an X display (CI starts Xvfb): fails without one.
#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "ui/gtk_fixture.h"

namespace {

TEST(GtkLoop, RunLoopWakesWhenDoneTurnsTrueOnAnotherThread) {
  std::string error;
  ASSERT_TRUE(uitest::InstallGtk(&error)) << "needs an X display: " << error;
  std::atomic<bool> done{false};
  std::atomic<bool> returned{false};
  std::atomic<bool> rescued{false};
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    done = true;  // no message, no wake-up: only the flag
  });
  // Should the loop never look again, wake GLib after a generous wait so the
  // test fails instead of hanging.
  std::thread watchdog([&] {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!returned && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    while (!returned) {
      rescued = true;
      g_main_context_wakeup(nullptr);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  const int code = ui::GetBackend().RunLoop([&] { return done.load(); });
  returned = true;
  setter.join();
  watchdog.join();
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(rescued) << "the loop slept on after its condition turned true";
}

}  // namespace
