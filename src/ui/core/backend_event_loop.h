#pragma once
// Event-loop contract: the message queue of each UI thread.
//
// Every back end keeps the same rules (ThreadQueue in thread_queue.h
// implements the queue; a back end wakes its own loop through the queue's
// `wake`):
// - Post may be called from any thread; the message runs later on the
//   window's thread, in posting order.
// - Send blocks the caller until the window's thread handled the message;
//   on the window's own thread it is a direct call. While a thread waits in
//   Send it keeps answering messages sent to its own windows (and, on GTK,
//   calls that worker threads hand to the main thread), so two threads
//   sending to each other never deadlock.
// - RunLoop runs the calling thread's loop until `done` returns true or a
//   quit message arrives; it returns the quit code, or 0 when `done` ended
//   it. `done` is asked after every item and, while the loop waits, at least
//   every 20 ms, so a flag another thread sets ends the loop without a
//   message to wake it. A nested (modal) loop leaves the quit message for the outer loop, as
//   Win32 modal loops do; the outermost loop (empty `done`) consumes it.
#include <cstdint>
#include <functional>

#include "ui/core/messages.h"

namespace ui {

class WindowWnd;

class EventLoop {
 public:
  virtual ~EventLoop() = default;
  virtual bool Post(WindowWnd& wnd, uint32_t msg, MsgParamW w, MsgParamL l) = 0;
  virtual MsgResult Send(WindowWnd& wnd, uint32_t msg, MsgParamW w, MsgParamL l) = 0;
  virtual int RunLoop(const std::function<bool()>& done) = 0;
  virtual void PostQuit(int code) = 0;
  // Drops queued messages of a window that is going away.
  virtual void Forget(WindowWnd& wnd) = 0;
};

}  // namespace ui
