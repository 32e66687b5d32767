/*
 * Implements a per-thread message queue with two lanes. Items that carry a SendSlot, meaning a
 * sender waits for a result, go to sent_, and plain posted items go to posted_. Consumers take
 * sent items first. Push and Quit wake both threads blocked in Wait and the optional `wake`
 * callback. RunQueueItem runs one item on the current thread and always completes its slot, so a
 * waiting sender is released even when the window is gone.
 */
#include "ui/thread_queue.h"

#include <algorithm>

#include "ui/window_registry.h"
#include "ui/window_wnd.h"

namespace ui {

// The result and flag are set under the slot's lock, and waiters are woken after it is released.
void SendSlot::Complete(MsgResult r) {
  {
    std::lock_guard<std::mutex> lock(m);
    result = r;
    done = true;
  }
  cv.notify_all();
}

void ThreadQueue::Push(QueueItem item) {
  {
    std::lock_guard<std::mutex> lock(m_);
    if (item.slot) {
      sent_.push_back(std::move(item));
    } else {
      posted_.push_back(std::move(item));
    }
  }
  cv_.notify_all();
  // The callback runs outside m_, so it may itself use the queue.
  if (wake) wake();
}

ThreadQueue::WaitResult ThreadQueue::Wait(QueueItem& out, std::chrono::milliseconds idle) {
  std::unique_lock<std::mutex> lock(m_);
  // A false `got` means the idle time ran out with nothing queued and no quit.
  const bool got = cv_.wait_for(lock, idle, [this] {
    return !sent_.empty() || !posted_.empty() || quit_;
  });
  // Sent items are served even after Quit, so no sender is left waiting. Quit, however, takes
  // precedence over posted items.
  if (!sent_.empty()) {
    out = std::move(sent_.front());
    sent_.pop_front();
    return WaitResult::Item;
  }
  if (quit_) return WaitResult::Quit;
  if (!got || posted_.empty()) return WaitResult::Idle;
  out = std::move(posted_.front());
  posted_.pop_front();
  return WaitResult::Item;
}

bool ThreadQueue::TakeSent(QueueItem& out) {
  std::lock_guard<std::mutex> lock(m_);
  if (sent_.empty()) return false;
  out = std::move(sent_.front());
  sent_.pop_front();
  return true;
}

bool ThreadQueue::TakeAny(QueueItem& out) {
  std::lock_guard<std::mutex> lock(m_);
  if (!sent_.empty()) {
    out = std::move(sent_.front());
    sent_.pop_front();
    return true;
  }
  if (posted_.empty()) return false;
  out = std::move(posted_.front());
  posted_.pop_front();
  return true;
}

void ThreadQueue::Quit(int code) {
  {
    std::lock_guard<std::mutex> lock(m_);
    quit_ = true;
    quit_code_ = code;
  }
  cv_.notify_all();
  if (wake) wake();
}

int ThreadQueue::QuitCode() const {
  std::lock_guard<std::mutex> lock(m_);
  return quit_code_;
}

void ThreadQueue::ClearQuit() {
  std::lock_guard<std::mutex> lock(m_);
  quit_ = false;
  quit_code_ = 0;
}

// Only a window's own messages are dropped; tasks queued with that window stay. Dropped items with
// a slot are completed with 0 after the lock is released, so their senders wake without contending
// for m_.
void ThreadQueue::Forget(const WindowWnd* wnd) {
  std::deque<QueueItem> dropped;
  {
    std::lock_guard<std::mutex> lock(m_);
    auto split = [&](std::deque<QueueItem>& q) {
      std::deque<QueueItem> keep;
      for (QueueItem& it : q) {
        if (it.wnd == wnd && !it.task) {
          dropped.push_back(std::move(it));
        } else {
          keep.push_back(std::move(it));
        }
      }
      q.swap(keep);
    };
    split(sent_);
    split(posted_);
  }
  for (QueueItem& it : dropped) {
    if (it.slot) it.slot->Complete(0);
  }
}

size_t ThreadQueue::Pending() const {
  std::lock_guard<std::mutex> lock(m_);
  return sent_.size() + posted_.size();
}

void RunQueueItem(QueueItem& item) {
  MsgResult r = 0;
  if (item.task) {
    item.task();
  } else {
    std::thread::id t;
    // Forget drops a closing window's items, but a stale pointer must never be used.
    if (item.wnd && LookupWindow(item.wnd, t) && t == std::this_thread::get_id()) {
      r = item.wnd->Dispatch(item.msg, item.w, item.l);
    }
  }
  if (item.slot) item.slot->Complete(r);
}

}  // namespace ui
