#pragma once
// WindowWnd: a top-level window of the UI library. A subclass names its
// class, handles messages in HandleMessage (passing what it does not handle
// to its paint manager and then to WindowWnd::HandleMessage) and may delete
// itself in OnFinalMessage.
//
// Threads: a window belongs to the thread that created it; every member is
// for that thread, except SendMessage and PostMessage, which any thread may
// call. SendMessage from another thread blocks until the window's thread
// handled the message; on the window's own thread it is a direct call.
//
// Lifetime: Destroy (or the default answer to UIMSG_CLOSE) sends
// UIMSG_DESTROY, then OnFinalMessage once no message of this window is being
// handled any more, so a handler may close or destroy its own window and a
// subclass may `delete this` in OnFinalMessage. ShowModal returns the value
// given to Close without touching the window afterwards.
//
// Note for Win32 back-end files: <windows.h> defines SendMessage and
// PostMessage as macros; #undef them after including it.
#include <memory>
#include <string>
#include <thread>

#include "ui/core/backend.h"
#include "ui/core/messages.h"
#include "ui/core/types.h"

namespace ui {

class PaintManager;

class WindowWnd {
 public:
  WindowWnd();
  virtual ~WindowWnd();
  WindowWnd(const WindowWnd&) = delete;
  WindowWnd& operator=(const WindowWnd&) = delete;

  // Creates the native window (UIMSG_CREATE is handled before this returns;
  // an answer of -1 to it destroys the window again). False on failure.
  bool Create(WindowWnd* owner, const std::string& title, uint32_t style, uint32_t exStyle,
              int x = UI_USEDEFAULT, int y = UI_USEDEFAULT, int cx = UI_USEDEFAULT,
              int cy = UI_USEDEFAULT);
  bool Create(WindowWnd* owner, const std::string& title, uint32_t style, uint32_t exStyle,
              const Rect& rect);
  bool IsWindow() const { return host_ != nullptr; }
  WindowHost* GetHost() const { return host_.get(); }
  std::thread::id GetThreadId() const { return thread_; }

  virtual std::string GetWindowClassName() const = 0;
  virtual uint32_t GetClassStyle() const { return 0; }
  // What kind of native window to make (see backend_window_host.h).
  virtual WindowKind GetWindowKind(uint32_t style, uint32_t exStyle, bool owned) const {
    return KindFromStyles(style, exStyle, owned);
  }

  // Shows or hides; showing with takeFocus activates the window.
  void ShowWindow(bool show = true, bool takeFocus = true);
  void ShowWindowCmd(int cmd);
  // Shows the window, disables its owner and runs a nested loop until the
  // window is closed; returns the value given to Close (or -1 when the
  // window could not run).
  int ShowModal();
  // Asks the window to close with `result` (posts UIMSG_CLOSE).
  void Close(int result = 1);
  // Destroys the window at once.
  void Destroy();
  // Centres on the owner when it is visible and not minimised, otherwise on
  // the work area; the window is kept inside the work area.
  void CenterWindow();
  void SetIcon(int resourceId);
  void SetTitle(const std::string& title);
  // Brings the window to the front (SetForegroundWindow).
  void BringToFront();

  MsgResult SendMessage(uint32_t msg, MsgParamW w = 0, MsgParamL l = 0);
  bool PostMessage(uint32_t msg, MsgParamW w = 0, MsgParamL l = 0);

  // Geometry (screen coordinates unless said otherwise).
  Rect GetWindowRect() const;
  Rect GetClientRect() const;  // client coordinates: (0, 0, width, height)
  void MoveWindow(int x, int y);
  void ResizeClient(int cx, int cy);
  void SetWindowRect(const Rect& r);
  Point ScreenToClient(Point p) const;
  Point ClientToScreen(Point p) const;
  Rect GetWorkArea() const;

  uint32_t GetStyle() const;
  uint32_t GetExStyle() const;
  void SetStyle(uint32_t style);
  void SetExStyle(uint32_t exStyle);
  bool IsVisible() const;
  bool IsIconic() const;
  bool IsZoomed() const;
  bool IsEnabled() const;
  void Enable(bool on);
  WindowWnd* GetOwner() const { return owner_; }
  void SetOwner(WindowWnd* owner);

  // Window timers: UIMSG_TIMER with wParam = id.
  void SetTimer(uintptr_t id, unsigned ms);
  void KillTimer(uintptr_t id);

  // The paint manager that Init attached (for tests and back ends).
  PaintManager* GetPaintManager() const { return paint_manager_; }

  // Entry point for the back end: delivers one message on the window's
  // thread and handles the deferred final message.
  MsgResult Dispatch(uint32_t msg, MsgParamW w, MsgParamL l);

 protected:
  virtual MsgResult HandleMessage(uint32_t msg, MsgParamW w, MsgParamL l);
  virtual void OnFinalMessage() {}

 private:
  friend class PaintManager;
  struct ModalState;
  void FinishDestroy();

  std::unique_ptr<WindowHost> host_;
  WindowWnd* owner_ = nullptr;
  PaintManager* paint_manager_ = nullptr;
  std::shared_ptr<ModalState> modal_;
  std::shared_ptr<int> life_;  // expires when the object is deleted
  std::thread::id thread_;
  int dispatch_depth_ = 0;
  bool destroying_ = false;
  bool final_pending_ = false;
};

}  // namespace ui
