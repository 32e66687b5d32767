/*
 * Per-thread message queues in which sent items, whose callers wait on a SendSlot, always run
 * before posted messages and tasks. ThreadQueues maps each thread id to its queue and creates it
 * on first use. Post and Send find a window's thread through LookupWindow and push onto that
 * thread's queue; Send and RunOn then block in WaitFor until the slot completes. RunQueueItem runs
 * an item on the owning thread and completes its slot. Forget strips a closing window's messages
 * from every queue and releases waiting senders with 0.
 */
#include "ui/core/thread_queue.h"

#include <algorithm>
#include <vector>

#include "ui/core/window_registry.h"
#include "ui/core/window_wnd.h"

namespace ui {

void SendSlot::Complete(MsgResult r) {
  {
    // The result is written under the slot's mutex before done is set, so a waiter that sees done
    // also reads the result.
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
  // The condition variable wakes a thread blocked in Wait; wake, if set, also rouses a display
  // loop sleeping elsewhere.
  if (wake) wake();
}

ThreadQueue::WaitResult ThreadQueue::Wait(QueueItem& out, std::chrono::milliseconds idle) {
  std::unique_lock<std::mutex> lock(m_);
  // With a predicate, wait_for returns false only when the timeout passed with nothing ready.
  const bool got = cv_.wait_for(lock, idle, [this] {
    return !sent_.empty() || !posted_.empty() || quit_;
  });
  // Sent items are handed out even after quit is requested, so no sender is left waiting; posted
  // items are held back.
  if (!sent_.empty()) {
    out = std::move(sent_.front());
    sent_.pop_front();
    return WaitResult::Item;
  }
  if (quit_) return WaitResult::Quit;
  // A timeout with nothing queued reports Idle.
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

bool ThreadQueue::QuitRequested() const {
  std::lock_guard<std::mutex> lock(m_);
  return quit_;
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

void ThreadQueue::Forget(const WindowWnd* wnd) {
  std::deque<QueueItem> dropped;
  {
    std::lock_guard<std::mutex> lock(m_);
    auto split = [&](std::deque<QueueItem>& q) {
      std::deque<QueueItem> keep;
      for (QueueItem& it : q) {
        // Tasks are kept even when their wnd matches; only window messages are dropped.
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
  // Dropped senders are completed outside the queue lock, and each waiting caller gets 0.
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
  // The slot completes only after the task or dispatch has run, so a sender never resumes early.
  if (item.slot) item.slot->Complete(r);
}

std::shared_ptr<ThreadQueue> ThreadQueues::QueueOf(std::thread::id t) {
  std::lock_guard<std::mutex> lock(m_);
  auto& q = queues_[t];
  if (!q) {
    q = std::make_shared<ThreadQueue>();
    // onNew runs under the map lock, before any other thread can obtain the new queue.
    if (onNew) onNew(t, *q);
  }
  return q;
}

bool ThreadQueues::Post(WindowWnd& wnd, uint32_t msg, MsgParamW w, MsgParamL l) {
  std::thread::id t;
  // A window that is not registered cannot receive posts, and false reports this.
  if (!LookupWindow(&wnd, t)) return false;
  QueueItem item;
  item.wnd = &wnd;
  item.msg = msg;
  item.w = w;
  item.l = l;
  QueueOf(t)->Push(std::move(item));
  return true;
}

MsgResult ThreadQueues::Send(WindowWnd& wnd, uint32_t msg, MsgParamW w, MsgParamL l,
                             const std::function<void()>& whileWaiting) {
  std::thread::id t;
  if (!LookupWindow(&wnd, t)) return 0;
  // A send to a window on the calling thread dispatches directly, with no queueing or waiting.
  if (t == std::this_thread::get_id()) return wnd.Dispatch(msg, w, l);
  auto slot = std::make_shared<SendSlot>();
  QueueItem item;
  item.wnd = &wnd;
  item.msg = msg;
  item.w = w;
  item.l = l;
  item.slot = slot;
  QueueOf(t)->Push(std::move(item));
  WaitFor(slot, whileWaiting);
  return slot->result;
}

void ThreadQueues::RunOn(std::thread::id t, std::function<void()> task,
                         const std::function<void()>& whileWaiting) {
  if (t == std::this_thread::get_id()) {
    task();
    return;
  }
  auto slot = std::make_shared<SendSlot>();
  QueueItem item;
  item.task = std::move(task);
  item.slot = slot;
  QueueOf(t)->Push(std::move(item));
  WaitFor(slot, whileWaiting);
}

void ThreadQueues::PostTo(std::thread::id t, std::function<void()> task) {
  QueueItem item;
  item.task = std::move(task);
  QueueOf(t)->Push(std::move(item));
}

void ThreadQueues::WaitFor(const std::shared_ptr<SendSlot>& slot,
                           const std::function<void()>& whileWaiting) {
  // While waiting, answer what is sent to this thread (messages to its own
  // windows, calls handed to it), so two UI threads sending to each other
  // cannot lock up. (Made here if need be: an item for this thread may be
  // queued only after this wait began.)
  std::shared_ptr<ThreadQueue> mine = QueueOf(std::this_thread::get_id());
  std::unique_lock<std::mutex> lock(slot->m);
  while (!slot->done) {
    lock.unlock();
    QueueItem incoming;
    while (mine->TakeSent(incoming)) RunQueueItem(incoming);
    if (whileWaiting) whileWaiting();
    lock.lock();
    // The wait is capped at 2 ms, so the thread's own sent items are serviced regularly until the
    // slot is done.
    slot->cv.wait_for(lock, std::chrono::milliseconds(2), [&] { return slot->done; });
  }
}

void ThreadQueues::Forget(WindowWnd& wnd) {
  std::vector<std::shared_ptr<ThreadQueue>> all;
  {
    std::lock_guard<std::mutex> lock(m_);
    // Queues are copied out under the map lock, so each queue's Forget runs without holding it.
    for (auto& [t, q] : queues_) all.push_back(q);
  }
  for (auto& q : all) q->Forget(&wnd);
}

}  // namespace ui
