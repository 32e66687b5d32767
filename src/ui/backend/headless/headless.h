#pragma once
// The headless back end and its test driver: windows without a display,
// linked only by tests and benchmarks,
// driven by a test. Messages still go through a real per-thread queue, so
// posting versus sending and cross-thread SendMessage behave as in the
// programs; time is virtual (timers fire only through FireTimer and
// AdvanceTime).
//
// Threads: construct the driver on the test's main thread before creating
// windows; it holds no state of its own, so other threads may use it too. The input helpers (Click, PressKey, ...) act synchronously on the
// calling thread, which must be the window's thread. Pump, PostTask and
// AdvanceTime work on the calling thread's queue.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/backend.h"
#include "ui/core/types.h"

namespace ui {

class Control;
class WebBrowser;
class WindowWnd;

// One drawing call recorded by the headless canvas.
struct PaintOp {
  enum Kind { Fill, Outline, Image, String } kind = Fill;
  Rect rect;         // Image: destination
  Color color = 0;
  std::string text;  // image file or string
  uint32_t align = 0;
  int font = -1;
  Rect source;      // Image: part of the image
  int alpha = 255;  // Image: constant opacity
};

struct TrayState {
  bool exists = false;
  int icon = 0;
  std::string tip;
  std::string balloonTitle;
  std::string balloonText;
  std::vector<std::pair<int, std::string>> menu;  // the icon's menu
};

class HeadlessDriver {
 public:
  // Installs the headless back end when another (or none) is in use, and
  // resets the fake screen, virtual time and key state.
  HeadlessDriver();

  // The fake screen: work areas of the monitors, the first is the primary.
  void SetWorkAreas(std::vector<Rect> areas);
  void SetWorkArea(const Rect& area) { SetWorkAreas({area}); }

  // Live windows (any thread), in creation order.
  std::vector<WindowWnd*> Windows() const;
  WindowWnd* FindWindowByClass(std::string_view className) const;
  // The window holding the keyboard focus, or nullptr.
  WindowWnd* FocusWindow() const;

  // Mouse: press and release at the centre of the named control (after a
  // layout pass). False when the control is missing, hidden, has no area,
  // is covered by an unrelated control, or its window is disabled.
  bool Click(WindowWnd& wnd, std::string_view controlName);
  bool ClickControl(Control& control);
  bool ClickAt(WindowWnd& wnd, Point client);
  void MouseMove(WindowWnd& wnd, Point client);
  void Wheel(WindowWnd& wnd, Point client, int delta);
  // Non-client hit test at a client point (answer of UIMSG_NCHITTEST).
  int HitTest(WindowWnd& wnd, Point client);

  // Keyboard: key down and up, delivered to `wnd`; with shift (and Ctrl)
  // held when set.
  void PressKey(WindowWnd& wnd, uint32_t vk, bool shift = false, bool ctrl = false);
  // The input method's pre-edit text changes (empty: composition ended).
  // Returns whether the window handled it (a text field has the focus).
  bool Compose(WindowWnd& wnd, std::string_view preedit);
  void TypeText(WindowWnd& wnd, std::string_view utf8);
  // Moves the keyboard focus to `wnd`, as a click on it would.
  void Activate(WindowWnd& wnd);
  // Whether the window asked for text input (a text field has the focus).
  bool TextInputActive(WindowWnd& wnd) const;

  // Timers.
  bool HasTimer(WindowWnd& wnd, uintptr_t id) const;
  bool FireTimer(WindowWnd& wnd, uintptr_t id);  // false when not set
  bool FireControlTimer(Control& control, unsigned id);
  // Moves virtual time on, firing due timers of the calling thread's
  // windows in deadline order.
  void AdvanceTime(unsigned ms);

  // Message queue of the calling thread.
  int Pump();  // handles everything queued now; returns how many
  void PostTask(std::function<void()> task);
  // A loop that waits this long with nothing to do ends itself (and
  // Stalled() turns true), so a broken test fails instead of hanging.
  void SetIdleLimit(unsigned ms);
  bool Stalled() const;

  // Layout and looks.
  Control* Find(WindowWnd& wnd, std::string_view controlName);
  Size RoundRegion(WindowWnd& wnd) const;
  std::string Title(WindowWnd& wnd) const;
  int Icon(WindowWnd& wnd) const;
  // Paints the window (clears its pending repaint) and returns the drawing.
  std::vector<PaintOp> Paint(WindowWnd& wnd);
  // Whether something asked for a repaint since the last Paint.
  bool RepaintPending(WindowWnd& wnd) const;
  CursorShape Cursor(WindowWnd& wnd) const;
  std::string ToolTip(WindowWnd& wnd) const;

  // Web views and tray.
  std::vector<std::string> Navigations(WebBrowser& browser) const;
  // Whether the browser's view is shown (false when it has none).
  bool WebViewShown(WebBrowser& browser) const;
  // The page asks for a new window; returns whether the handler cancelled it.
  bool RequestNewWindow(WebBrowser& browser, const std::string& url);
  TrayState Tray(WindowWnd& wnd) const;
  // The user picks item `id` of the tray menu of `wnd`: posted to the
  // window as the tray's callback message (wParam id, lParam UIMSG_COMMAND).
  // False without an icon or without such an item.
  bool TrayMenuChoose(WindowWnd& wnd, int id);
  // A mouse event on the tray icon (UIMSG_LBUTTONDBLCLK, ...); false without an icon.
  bool TrayEvent(WindowWnd& wnd, uint32_t mouseMsg);
};

}  // namespace ui
