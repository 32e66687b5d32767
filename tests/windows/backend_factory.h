#pragma once
// The back ends the window behaviour suite runs on: headless always, and
// where the build has one, the display back end (GTK under Xvfb on Linux),
// driven through real input there. Main thread of the tests.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/core/window_wnd.h"

class TestBackend {
 public:
  virtual ~TestBackend() = default;
  // Handles what is due now (a display back end also its pending events).
  virtual void Pump() = 0;
  // A left click at the centre of the named control; false when missing.
  virtual bool Click(ui::WindowWnd& wnd, const char* control) = 0;
  // A left click at a point of the window (client coordinates); false when
  // the window is not shown.
  virtual bool ClickAt(ui::WindowWnd& wnd, ui::Point client) = 0;
  // The pointer to a point of the window, the left button pressed or
  // released there (a drag is Press, MouseMove..., Release).
  virtual void MouseMove(ui::WindowWnd& wnd, ui::Point client) = 0;
  virtual void Press(ui::WindowWnd& wnd, ui::Point client) = 0;
  virtual void Release(ui::WindowWnd& wnd, ui::Point client) = 0;
  // The wheel turned over a point: `delta` in 120ths of a notch, up > 0.
  virtual void Wheel(ui::WindowWnd& wnd, ui::Point client, int delta) = 0;
  // A key with its modifiers; letters as their upper-case ASCII code.
  virtual void PressKey(ui::WindowWnd& wnd, uint32_t vk, bool shift = false, bool ctrl = false) = 0;
  // Plain text typed into the window's focused field (ASCII).
  virtual void TypeText(ui::WindowWnd& wnd, const std::string& text) = 0;
  // Whether the window has a repaint pending that nothing has drawn yet;
  // Settle draws what is pending (UIMSG_PAINT tells when a paint happens).
  virtual bool RepaintPending(ui::WindowWnd& wnd) = 0;
  virtual void Settle(ui::WindowWnd& wnd) = 0;
  // The pointer shape and tool tip the window asked its host for.
  virtual ui::CursorShape Cursor(ui::WindowWnd& wnd) = 0;
  virtual std::string ToolTip(ui::WindowWnd& wnd) = 0;
  // Runs `task` from inside the loop the test enters next.
  virtual void Later(std::function<void()> task) = 0;
  // Lets the timers due within `ms` fire.
  virtual void Wait(unsigned ms) = 0;
};

// "headless", then the display back ends of this platform.
std::vector<std::string> TestBackendNames();
// Installs the named back end; nullptr when it cannot start (no display).
std::unique_ptr<TestBackend> MakeTestBackend(const std::string& name, std::string* error);
// The display half, per platform.
std::vector<std::string> DisplayBackendNames();
std::unique_ptr<TestBackend> MakeDisplayBackend(const std::string& name, std::string* error);
