#pragma once
// Pixels of a Win32 window for the Windows tests: what the window shows
// (read from its DC) or what the library draws (painted into a bitmap),
// probe points, and screenshots as .bmp files in the build folder; plus
// pumping and hardware-like input. Main thread of the tests.
#include <windows.h>
#undef SendMessage
#undef PostMessage

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ui/core/types.h"
#include "ui/core/window_wnd.h"

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
std::ostream& operator<<(std::ostream& os, const Rgb& c);
Rgb Hex(uint32_t c);
bool IsNear(const Rgb& a, const Rgb& b);

class Pixels {
 public:
  Pixels() = default;
  Pixels(int w, int h, std::vector<uint32_t> bgra) : w_(w), h_(h), px_(std::move(bgra)) {}
  bool Valid() const { return w_ > 0 && h_ > 0; }
  int Width() const { return w_; }
  int Height() const { return h_; }
  Rgb At(int x, int y) const;
  // Pixels in `r` far from `bg` (text, an icon).
  int CountUnlike(const ui::Rect& r, const Rgb& bg) const;
  // <build>/screenshots/<name>.bmp
  void Save(const std::string& name) const;

 private:
  int w_ = 0, h_ = 0;
  std::vector<uint32_t> px_;
};

HWND HwndOf(const ui::WindowWnd& wnd);
// The window's pixels as shown (its DC).
Pixels OnScreen(const ui::WindowWnd& wnd);
// The window's tree painted now into a bitmap.
Pixels Drawn(ui::WindowWnd& wnd);
void PumpFor(int ms);
bool WaitFor(const std::function<bool()>& ok, int ms = 3000);
bool ScreenShows(const ui::WindowWnd& wnd, ui::Point p, Rgb want);
// Hardware input: the pointer to a screen point, a left click there.
void MoveTo(ui::Point screen);
// One mouse input at a screen point (MOUSEEVENTF_* flags, wheel data).
void Mouse(DWORD flags, ui::Point screen, DWORD data = 0);
void ClickAt(ui::Point screen);
ui::Rect ScreenRectOf(ui::WindowWnd& wnd, const char* control);
std::string ClassOf(const ui::WindowWnd& wnd);
// Runs `task` from whatever loop runs in `ms` (a thread timer).
void After(int ms, std::function<void()> task);
