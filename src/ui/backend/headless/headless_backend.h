/*
 * Implements a back end that keeps windows, web views and tray icons as recorded state instead of
 * platform objects, so a test driver can steer and inspect them. HeadlessBackend holds lists of
 * the live hosts, views and trays. It also holds simulated input (held keys, cursor, focus),
 * monitor work areas, per-thread task queues, and timers measured against a virtual clock.
 * HeadlessHost, HeadlessWebView and HeadlessTray store what the library asks of them and expose it
 * through getters. The driver reaches them through HostOf, ViewOf and TrayOf.
 */
#pragma once
// The headless back end behind HeadlessDriver. Internal to the UI library.
// Its state is shared by every thread (one mutex); windows are driven on
// their own threads.
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "ui/core/backend.h"
#include "ui/backend/headless/headless.h"
#include "ui/core/thread_queue.h"

namespace ui {

class HeadlessHost;
class HeadlessWebView;
class HeadlessTray;

class HeadlessBackend : public Backend {
  friend class HeadlessHost;

 public:
  std::unique_ptr<WindowHost> CreateHost(WindowWnd& wnd, const WindowCreateParams& p) override;
  Rect WorkAreaFor(const Rect& windowRect) override;
  bool IsKeyDown(uint32_t vk) override;
  Point CursorPos() override;
  std::unique_ptr<WebView> CreateWebView(WebBrowser& browser, const WebViewOptions& options) override;
  std::unique_ptr<TrayIcon> CreateTrayIcon(WindowWnd& wnd, uint32_t callbackMsg) override;
  bool Post(WindowWnd& wnd, uint32_t msg, MsgParamW w, MsgParamL l) override;
  MsgResult Send(WindowWnd& wnd, uint32_t msg, MsgParamW w, MsgParamL l) override;
  int RunLoop(const std::function<bool()>& done) override;
  void PostQuit(int code) override;
  void Forget(WindowWnd& wnd) override;

  // Driver support.
  void Reset();
  // Returned with shared ownership, so the caller can keep the queue while pushing to it, as
  // HeadlessDriver::PostTask does for the calling thread.
  std::shared_ptr<ThreadQueue> QueueOf(std::thread::id t);
  int Pump();
  void SetWorkAreas(std::vector<Rect> areas);
  void SetKey(uint32_t vk, bool down);
  void SetCursor(Point p);
  void SetIdleLimit(unsigned ms);
  bool Stalled() const;
  // Moves the keyboard focus between windows (nullptr: none), with the
  // focus and activation messages Win32 sends.
  void FocusWindow(WindowWnd* wnd);
  WindowWnd* FocusedWindow() const;
  HeadlessHost* HostOf(const WindowWnd& wnd) const;
  HeadlessWebView* ViewOf(const WebBrowser& browser) const;
  HeadlessTray* TrayOf(const WindowWnd& wnd) const;

  // Timers.
  void SetTimer(WindowWnd* wnd, uintptr_t id, unsigned ms);
  void KillTimer(WindowWnd* wnd, uintptr_t id);
  void KillTimers(WindowWnd* wnd);
  bool HasTimer(const WindowWnd* wnd, uintptr_t id) const;
  void AdvanceTime(unsigned ms);

  // Registration of the pieces (they unregister themselves).
  void AddHost(HeadlessHost* h);
  void RemoveHost(HeadlessHost* h);
  void AddView(HeadlessWebView* v);
  void RemoveView(HeadlessWebView* v);
  void AddTray(HeadlessTray* t);
  void RemoveTray(HeadlessTray* t);

 private:
  // The timer's period and its due time, both in milliseconds on the same virtual clock as now_,
  // which only AdvanceTime moves.
  struct Timer {
    unsigned period;
    uint64_t due;
  };
  void Deliver(WindowWnd* wnd, uint32_t msg, MsgParamW w, MsgParamL l);

  // Mutable so that const queries such as Stalled, HostOf and HasTimer can still take the lock.
  mutable std::mutex m_;
  ThreadQueues queues_;
  std::vector<HeadlessHost*> hosts_;
  std::vector<HeadlessWebView*> views_;
  std::vector<HeadlessTray*> trays_;
  // Keyed by window and id together, so the same id on two windows names two timers, and each
  // window has at most one timer per id.
  std::map<std::pair<const WindowWnd*, uintptr_t>, Timer> timers_;
  // One default work area until SetWorkAreas replaces the list.
  std::vector<Rect> work_areas_{{0, 0, 1920, 1040}};
  // The virtual keys currently reported as held; the driver's PressKey adds and removes them
  // around its key messages.
  std::set<uint32_t> keys_;
  // The cursor in screen coordinates; the driver converts client points with ClientToScreen before
  // it sets this.
  Point cursor_;
  // nullptr means no window has the keyboard focus.
  WindowWnd* focus_ = nullptr;
  // The virtual time in milliseconds, starting at zero; no real clock is read.
  uint64_t now_ = 0;
  // The idle limit starts at 5000 ms until SetIdleLimit changes it; stalled_ is the flag that
  // Stalled reports.
  unsigned idle_limit_ms_ = 5000;
  bool stalled_ = false;
};

// The headless back end in use, or nullptr when another is installed.
HeadlessBackend* CurrentHeadless();

// Records each window request as plain fields; Show, SetRect and the like change nothing on
// screen.
class HeadlessHost : public WindowHost {
 public:
  HeadlessHost(HeadlessBackend& backend, WindowWnd& wnd, const WindowCreateParams& p);
  ~HeadlessHost() override;
  void Destroy() override;
  void Show(int cmd) override;
  bool IsVisible() const override { return visible_; }
  bool IsIconic() const override { return iconic_; }
  bool IsZoomed() const override { return zoomed_; }
  void Enable(bool on) override;
  bool IsEnabled() const override;
  Rect GetRect() const override { return rect_; }
  void SetRect(const Rect& r) override;
  void SetTitle(const std::string& title) override { title_ = title; }
  void SetStyle(uint32_t style, uint32_t exStyle) override;
  uint32_t GetStyle() const override;
  uint32_t GetExStyle() const override { return ex_style_; }
  void SetOwner(WindowWnd* owner) override { owner_ = owner; }
  void SetIcon(int resourceId) override { icon_ = resourceId; }
  void SetRoundRegion(Size corner) override { region_ = corner; }
  void SetLayeredImage(const Image& image, Color key) override;
  // Ignores the rectangle: any invalidation marks the whole window for repaint until Painted
  // clears the mark.
  void Invalidate(const Rect&) override { repaint_pending_ = true; }
  void SetTimer(uintptr_t id, unsigned ms) override;
  void KillTimer(uintptr_t id) override;
  void SetFocus() override;
  bool HasFocus() const override;
  // A no-op, because no stacking order is modelled.
  void BringToFront() override {}
  void SetCapture(bool on) override { captured_ = on; }
  void SetTextInput(bool active, const Rect&) override { text_input_ = active; }
  void SetCursor(CursorShape shape) override { cursor_ = shape; }
  void SetToolTip(const std::string& text) override { tool_tip_ = text; }
  MsgResult DefaultHandle(uint32_t msg, MsgParamW w, MsgParamL l) override;
  bool TextInputActive() const { return text_input_; }
  bool RepaintPending() const { return repaint_pending_; }
  // The driver's Paint calls this after a recorded paint pass, which clears RepaintPending.
  void Painted() { repaint_pending_ = false; }
  CursorShape Cursor() const { return cursor_; }
  const std::string& ToolTip() const { return tool_tip_; }
  Size LayeredSize() const { return layered_; }
  Color LayeredKey() const { return layered_key_; }

  WindowWnd& Window() const { return wnd_; }
  WindowWnd* Owner() const { return owner_; }
  const std::string& ClassName() const { return class_name_; }
  const std::string& Title() const { return title_; }
  int Icon() const { return icon_; }
  Size Region() const { return region_; }

 private:
  HeadlessBackend& backend_;
  WindowWnd& wnd_;
  WindowWnd* owner_;
  std::string class_name_;
  std::string title_;
  Rect rect_;
  Size region_;
  uint32_t style_;
  uint32_t ex_style_;
  int icon_ = 0;
  std::string tool_tip_;
  CursorShape cursor_ = CursorShape::Arrow;
  Size layered_;
  Color layered_key_ = 0;
  bool repaint_pending_ = false;
  mutable std::mutex m_;
  bool enabled_ = true;
  bool visible_ = false;
  bool iconic_ = false;
  bool zoomed_ = false;
  bool captured_ = false;
  bool text_input_ = false;
  bool destroyed_ = false;
};

class HeadlessWebView : public WebView {
 public:
  HeadlessWebView(HeadlessBackend& backend, WebBrowser& browser);
  ~HeadlessWebView() override;
  // Only records the URL, in call order; no page is loaded.
  void Navigate(const std::string& url) override { navigations_.push_back(url); }
  void SetBounds(const Rect& r) override { bounds_ = r; }
  void SetVisible(bool on) override { visible_ = on; }
  WebBrowser& Browser() const { return browser_; }
  const std::vector<std::string>& Navigations() const { return navigations_; }
  bool Shown() const { return visible_; }

 private:
  HeadlessBackend& backend_;
  WebBrowser& browser_;
  std::vector<std::string> navigations_;
  Rect bounds_;
  bool visible_ = false;
};

class HeadlessTray : public TrayIcon {
 public:
  HeadlessTray(HeadlessBackend& backend, WindowWnd& wnd, uint32_t callbackMsg);
  ~HeadlessTray() override;
  void SetIcon(int resourceId) override { state_.icon = resourceId; }
  void SetToolTip(const std::string& text) override { state_.tip = text; }
  void ShowBalloon(const std::string& title, const std::string& text) override {
    state_.balloonTitle = title;
    state_.balloonText = text;
  }
  void HideBalloon() override {
    state_.balloonTitle.clear();
    state_.balloonText.clear();
  }
  void SetMenu(const MenuItems& items) override { state_.menu = items; }
  WindowWnd& Window() const { return wnd_; }
  uint32_t CallbackMessage() const { return callback_; }
  // Returns a copy, so callers see a snapshot that later setters do not change.
  TrayState State() const { return state_; }

 private:
  HeadlessBackend& backend_;
  WindowWnd& wnd_;
  uint32_t callback_;
  TrayState state_{true, 0, {}, {}, {}};
};

}  // namespace ui
