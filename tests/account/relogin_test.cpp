// The refresh between its worker threads and the main window's thread: each
// accepted reply reaches the window as its own copy with its message, and
// removing the target waits for a delivery under way. Meant to run under
// ThreadSanitizer as well.
#include <gtest/gtest.h>

#include "ci_need.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "account/endpoints.h"
#include "account/relogin.h"
#include "account/sign_in_reply.h"
#include "http/live_service.h"
#include "http/test_dir.h"
#include "settings/setting_store.h"

namespace {

using namespace std::chrono_literals;

// A window thread with a posted-message queue, as the UI library gives one.
class FakeWindow {
 public:
  explicit FakeWindow(NodesReadyTarget& target) : target_(target), thread_([this] { Run(); }) {}
  ~FakeWindow() {
    Close();
    thread_.join();
  }
  bool Post(unsigned msg) {
    std::lock_guard<std::mutex> lock(m_);
    if (closed_) return false;
    queue_.push_back(msg);
    cv_.notify_all();
    return true;
  }
  void Close() {
    std::lock_guard<std::mutex> lock(m_);
    closed_ = true;
    cv_.notify_all();
  }
  // Waits until `n` messages were handled; the replies the window parsed.
  std::vector<std::string> WaitHandled(size_t n) {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait_for(lock, 20s, [&] { return parsed_.size() >= n; });
    return parsed_;
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
      cv_.wait(lock, [&] { return closed_ || !queue_.empty(); });
      if (queue_.empty()) return;
      const unsigned msg = queue_.front();
      queue_.pop_front();
      lock.unlock();
      std::string seen = "(none)";
      if (msg == WM_NODES_READY) {
        // The window's own copy: read it slowly, while refreshes go on.
        if (std::optional<std::string> reply = target_.Take()) {
          CheckedReply checked = CheckReply(*reply);
          std::this_thread::sleep_for(2ms);
          seen = checked.accepted ? *reply : "(refused)";
        }
      }
      lock.lock();
      parsed_.push_back(seen);
      cv_.notify_all();
    }
  }
  NodesReadyTarget& target_;
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<unsigned> queue_;
  std::vector<std::string> parsed_;
  bool closed_ = false;
  std::thread thread_;
};

class Refresh : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Live().port == 0) VOLAN_SKIP_OR_FAIL_IN_CI() << "no devservice: " << Live().whyNot;
    Settings().SetUsername("alice");
    Settings().SetPassword("s3cret+/=pw");
    ServiceEndpoints().signInUrl = LiveHost() + "/refresh/login.php";
    request_ = *MakeRefreshRequest();
  }
  TestProgramDir dir_;
  RefreshRequest request_;
  std::unique_ptr<FakeWindow> window_;
};

TEST_F(Refresh, TwoWorkersAndTheWindowThread) {
  NodesReadyTarget target([this] { return window_->Post(WM_NODES_READY); });
  window_ = std::make_unique<FakeWindow>(target);
  SetNodesReadyTarget(&target);
  constexpr int kEach = 4;
  std::vector<std::thread> workers;
  for (int w = 0; w < 2; ++w) {
    workers.emplace_back([this] {
      for (int i = 0; i < kEach; ++i) Relogin(request_);
    });
  }
  for (std::thread& t : workers) t.join();
  const std::vector<std::string> parsed = window_->WaitHandled(2 * kEach);
  ASSERT_EQ(parsed.size(), 2u * kEach);
  for (const std::string& p : parsed) EXPECT_EQ(p.substr(0, 4), "yes|");
  EXPECT_EQ(parsed[0], parsed[2 * kEach - 1]);
  EXPECT_EQ(target.Take(), std::nullopt);

  // The window is gone but the target still set: nothing is kept.
  window_->Close();
  Relogin(request_);
  EXPECT_EQ(target.Take(), std::nullopt);
  SetNodesReadyTarget(nullptr);
  window_.reset();
}

TEST_F(Refresh, RemovingTheTargetWaitsForADeliveryUnderWay) {
  std::mutex m;
  std::condition_variable cv;
  bool entered = false, release = false;
  NodesReadyTarget target([&] {
    std::unique_lock<std::mutex> lock(m);
    entered = true;
    cv.notify_all();
    cv.wait(lock, [&] { return release; });
    return true;
  });
  SetNodesReadyTarget(&target);
  std::thread worker([this] { Relogin(request_); });
  {
    std::unique_lock<std::mutex> lock(m);
    ASSERT_TRUE(cv.wait_for(lock, 20s, [&] { return entered; }));
  }
  std::atomic<bool> removed{false};
  std::thread window([&] {
    SetNodesReadyTarget(nullptr);
    removed = true;
  });
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(removed) << "the target was removed while a refresh delivered to it";
  {
    std::lock_guard<std::mutex> lock(m);
    release = true;
    cv.notify_all();
  }
  worker.join();
  window.join();
  EXPECT_TRUE(removed);
  EXPECT_TRUE(target.Take().has_value());
  // Removed: a later refresh delivers nowhere.
  Relogin(request_);
  EXPECT_EQ(target.Take(), std::nullopt);
}

}  // namespace
