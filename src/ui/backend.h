#pragma once
// The seam between the UI library and a windowing system. A back end
// (headless for tests; GTK and Win32 for the programs) supplies native
// windows, drawing, input, timers, the per-thread message queue, web views
// and the tray icon. Install one with SetBackend before the first window;
// without one the headless back end is used.
//
// Threads: SetBackend once at start, before any window. A WindowHost is used
// only on the thread that created its window. Post and Send may be called
// from any thread. Everything else: UI threads.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/messages.h"
#include "ui/types.h"

namespace ui {

class WindowWnd;
class WebBrowser;

struct FontSpec {
  std::string name;
  int size = 12;
  bool bold = false;
  bool italic = false;
  bool underline = false;
};

// Drawing surface handed out for one paint pass.
class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual void FillRect(const Rect& r, Color c) = 0;
  virtual void DrawRectOutline(const Rect& r, int width, Color c) = 0;
  // `image` is the attribute text (a file name in the skin, optionally with
  // source/dest parts); the back end loads and caches it.
  virtual void DrawImage(const Rect& dest, const std::string& image) = 0;
  virtual void DrawString(const Rect& r, const std::string& utf8, const FontSpec& font, Color c,
                          uint32_t align) = 0;
  virtual void PushClip(const Rect& r) = 0;
  virtual void PopClip() = 0;
};

struct WindowCreateParams {
  WindowWnd* owner = nullptr;
  std::string className;
  std::string title;
  uint32_t classStyle = 0;
  uint32_t style = 0;
  uint32_t exStyle = 0;
  Rect rect;  // screen; UI_USEDEFAULT in left/top or right/bottom = default
};

// One native top-level window. It reports everything that happens to it by
// calling WindowWnd::Dispatch on the window's thread (create excepted: the
// library sends UIMSG_CREATE itself right after CreateHost).
//
// Enable and IsEnabled may be called from any thread (a modal loop on a
// worker thread disables its owner on the UI thread).
//
// Painting: on an expose the back end dispatches UIMSG_PAINT (which lays the
// tree out and sends "windowinit" once) and then draws with
// wnd.GetPaintManager()->Paint(canvas).
class WindowHost {
 public:
  virtual ~WindowHost() = default;
  // Tears the native window down quietly; the library itself sends
  // UIMSG_DESTROY before and UIMSG_NCDESTROY after.
  virtual void Destroy() = 0;
  virtual void Show(int cmd) = 0;
  virtual bool IsVisible() const = 0;
  virtual bool IsIconic() const = 0;
  virtual bool IsZoomed() const = 0;
  virtual void Enable(bool on) = 0;
  virtual bool IsEnabled() const = 0;
  // Window rectangle in screen coordinates; the client area is the same size
  // (the library's windows draw their own frame).
  virtual Rect GetRect() const = 0;
  virtual void SetRect(const Rect& r) = 0;  // sends UIMSG_SIZE when the size changed
  virtual void SetTitle(const std::string& title) = 0;
  virtual void SetStyle(uint32_t style, uint32_t exStyle) = 0;
  virtual uint32_t GetStyle() const = 0;
  virtual uint32_t GetExStyle() const = 0;
  virtual void SetOwner(WindowWnd* owner) = 0;
  virtual void SetIcon(int resourceId) = 0;
  // Clips the window to a rounded rectangle (corner 0x0: no clipping).
  virtual void SetRoundRegion(Size corner) = 0;
  virtual void Invalidate(const Rect& r) = 0;
  virtual void SetTimer(uintptr_t id, unsigned ms) = 0;
  virtual void KillTimer(uintptr_t id) = 0;
  virtual void SetFocus() = 0;
  virtual bool HasFocus() const = 0;
  virtual void BringToFront() = 0;
  virtual void SetCapture(bool on) = 0;
  // A text field has (or lost) the focus: the back end turns its input
  // method on or off and puts the candidate window at `caret` (client
  // coordinates). Typed and composed text comes back as UIMSG_TEXTINPUT.
  virtual void SetTextInput(bool active, const Rect& caret) = 0;
};

// The page shown by a WebBrowser control.
class WebView {
 public:
  virtual ~WebView() = default;
  virtual void Navigate(const std::string& url) = 0;
  virtual void SetBounds(const Rect& clientRect) = 0;
  virtual void SetVisible(bool on) = 0;
};

// The notification-area icon of a window; removed when destroyed. Mouse
// events on it reach the window as the callback message given at creation,
// with the mouse message (UIMSG_LBUTTONDBLCLK, UIMSG_RBUTTONDOWN, ...) as lParam.
class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  virtual void SetIcon(int resourceId) = 0;
  virtual void SetToolTip(const std::string& text) = 0;
  virtual void ShowBalloon(const std::string& title, const std::string& text) = 0;
  virtual void HideBalloon() = 0;
  // Shows a pop-up menu at a screen point and waits for the choice: the id
  // of the chosen item, or 0 when the menu was dismissed.
  virtual int TrackMenu(const std::vector<std::pair<int, std::string>>& items, Point at) = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual std::unique_ptr<WindowHost> CreateHost(WindowWnd& wnd, const WindowCreateParams& p) = 0;
  // Work area of the monitor holding `windowRect`, or of the primary monitor.
  virtual Rect WorkAreaFor(const Rect& windowRect) = 0;
  virtual bool IsKeyDown(uint32_t vk) = 0;
  virtual Point CursorPos() = 0;  // screen
  virtual std::unique_ptr<WebView> CreateWebView(WebBrowser& browser) = 0;
  // Tray icon whose mouse events reach `wnd` as `callbackMsg` (lParam: mouse message).
  virtual std::unique_ptr<TrayIcon> CreateTrayIcon(WindowWnd& wnd, uint32_t callbackMsg) = 0;

  // Message queue of the calling thread's windows. Post may be called from
  // any thread. Send blocks the caller until the window's thread handled
  // the message, and is a direct call on that thread.
  virtual bool Post(WindowWnd& wnd, uint32_t msg, MsgParamW w, MsgParamL l) = 0;
  virtual MsgResult Send(WindowWnd& wnd, uint32_t msg, MsgParamW w, MsgParamL l) = 0;
  // Runs the calling thread's loop until `done` returns true or a quit
  // message arrives; returns the quit code, or 0 when `done` ended it.
  // A nested (modal) loop leaves the quit message for the outer loop, as
  // Win32 modal loops do; the outermost loop (empty `done`) consumes it.
  virtual int RunLoop(const std::function<bool()>& done) = 0;
  virtual void PostQuit(int code) = 0;
  // Drops queued messages of a window that is going away.
  virtual void Forget(WindowWnd& wnd) = 0;
};

// The back end in use (headless until SetBackend is called).
Backend& GetBackend();
void SetBackend(std::unique_ptr<Backend> backend);

// Runs the calling thread's loop until PostQuitMessage; returns its code.
int MessageLoop();
void PostQuitMessage(int code);

}  // namespace ui
