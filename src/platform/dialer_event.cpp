/*
 * Provides an auto-reset event for one process: Set raises a flag under the mutex and wakes every
 * waiter, and Wait blocks until the flag is up or the timeout passes, then lowers it so the next
 * Wait blocks again.
 */
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/dialer.h"

namespace platform {
namespace {

class InProcessEvent final : public DialEvent {
 public:
  void Set() override {
    std::lock_guard<std::mutex> hold(lock_);
    set_ = true;
    cv_.notify_all();
  }
  bool Wait(int timeoutMs) override {
    std::unique_lock<std::mutex> hold(lock_);
    auto ready = [this] { return set_; };
    if (timeoutMs < 0)
      cv_.wait(hold, ready);
    else if (!cv_.wait_for(hold, std::chrono::milliseconds(timeoutMs), ready))
      return false;
    set_ = false;  // auto-reset
    return true;
  }

 private:
  std::mutex lock_;
  std::condition_variable cv_;
  bool set_ = false;
};

}  // namespace

std::unique_ptr<DialEvent> MakeInProcessEvent() { return std::make_unique<InProcessEvent>(); }

}  // namespace platform
