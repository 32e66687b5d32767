#pragma once
// The message queue of one UI thread: sent messages (a caller on another
// thread waits for the answer), posted messages and tasks, and the quit
// flag; and ThreadQueues, the per-thread queues of a back end with the
// post, send and forget rules of backend_event_loop.h. Every back end uses
// these; a display back end wakes its own loop through a queue's `wake`.
// Push, Quit and Forget: any thread; Wait: the owning thread.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "ui/core/messages.h"

namespace ui {

class WindowWnd;

struct SendSlot {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  MsgResult result = 0;
  void Complete(MsgResult r);
};

struct QueueItem {
  WindowWnd* wnd = nullptr;
  uint32_t msg = 0;
  MsgParamW w = 0;
  MsgParamL l = 0;
  std::function<void()> task;
  std::shared_ptr<SendSlot> slot;  // set for a sent message
};

class ThreadQueue {
 public:
  enum class WaitResult { Item, Quit, Idle };

  void Push(QueueItem item);
  // Next item (sent ones first); Quit when the quit flag is up; Idle when
  // nothing came within `idle`.
  WaitResult Wait(QueueItem& out, std::chrono::milliseconds idle);
  // Next sent item without waiting; false when there is none.
  bool TakeSent(QueueItem& out);
  bool TakeAny(QueueItem& out);
  void Quit(int code);
  bool QuitRequested() const;
  int QuitCode() const;
  void ClearQuit();
  // Drops the items of a window; senders waiting for it get 0.
  void Forget(const WindowWnd* wnd);
  size_t Pending() const;

  std::function<void()> wake;

 private:
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::deque<QueueItem> sent_;
  std::deque<QueueItem> posted_;
  bool quit_ = false;
  int quit_code_ = 0;
};

// Runs one item on the calling thread (the window's thread) and answers its sender.
void RunQueueItem(QueueItem& item);

class ThreadQueues {
 public:
  // The queue of thread `t`, made on first use; `onNew` (if set) is called
  // for a new queue before it is handed out (a back end sets its `wake`).
  std::shared_ptr<ThreadQueue> QueueOf(std::thread::id t);
  std::function<void(std::thread::id, ThreadQueue&)> onNew;

  bool Post(WindowWnd& wnd, uint32_t msg, MsgParamW w, MsgParamL l);
  // Direct call on the window's thread; otherwise queues the message and
  // waits, answering messages sent to the calling thread meanwhile and
  // calling `whileWaiting` (if set) between checks.
  MsgResult Send(WindowWnd& wnd, uint32_t msg, MsgParamW w, MsgParamL l,
                 const std::function<void()>& whileWaiting = {});
  void Forget(WindowWnd& wnd);
  // Runs `task` on thread `t` and waits for it, with the same answering of
  // the caller's own sent items while waiting (a direct call on `t`).
  void RunOn(std::thread::id t, std::function<void()> task,
             const std::function<void()>& whileWaiting = {});
  // Queues `task` for thread `t` without waiting.
  void PostTo(std::thread::id t, std::function<void()> task);

 private:
  void WaitFor(const std::shared_ptr<SendSlot>& slot, const std::function<void()>& whileWaiting);
  std::mutex m_;
  std::map<std::thread::id, std::shared_ptr<ThreadQueue>> queues_;
};

}  // namespace ui
