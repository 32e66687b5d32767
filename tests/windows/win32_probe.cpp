#include "win32_probe.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "ui/backend/win32/win32_backend_win.h"
#include "ui/core/control.h"
#include "ui/core/paint_manager.h"

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

// A 32-bit DIB stores each pixel as the bytes B, G, R, unused, so read as a little-endian word red
// sits in bits 16 to 23, e.g. 0x00102030 gives (16, 32, 48).
Rgb Hex(uint32_t c) { return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)}; }

static bool Near(const Rgb& a, const Rgb& b, int tol) {
  return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}
// The tolerance of 6 per channel absorbs small rounding between a skin colour and the pixel that
// is drawn.
bool IsNear(const Rgb& a, const Rgb& b) { return Near(a, b, 6); }

Rgb Pixels::At(int x, int y) const {
  // Outside the bitmap, or on an empty Pixels, the result is the sentinel (-1,-1,-1) rather than a
  // read past the buffer.
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return {-1, -1, -1};
  return Hex(px_[static_cast<size_t>(y) * w_ + x]);
}

// The loops clamp `r` to the bitmap, so a rect partly off the bitmap counts only its visible part.
// The tolerance of 40 is looser than IsNear, so antialiased edges near `bg` are not counted.
int Pixels::CountUnlike(const ui::Rect& r, const Rgb& bg) const {
  int n = 0;
  for (int y = std::max(0, r.top); y < std::min(h_, r.bottom); ++y)
    for (int x = std::max(0, r.left); x < std::min(w_, r.right); ++x)
      if (!Near(At(x, y), bg, 40)) ++n;
  return n;
}

void Pixels::Save(const std::string& name) const {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(VOLAN_BINARY_DIR) / "screenshots";
  fs::create_directories(dir);
  std::ofstream f(dir / (name + ".bmp"), std::ios::binary);
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  ih.biSize = sizeof(ih);
  ih.biWidth = w_;
  // A negative height keeps the rows in the same top-down order as px_, so the buffer is written
  // without flipping.
  ih.biHeight = -h_;  // top-down rows
  ih.biPlanes = 1;
  ih.biBitCount = 32;
  ih.biCompression = BI_RGB;
  const DWORD bytes = static_cast<DWORD>(px_.size() * 4);
  fh.bfType = 0x4D42;  // "BM"
  fh.bfOffBits = sizeof(fh) + sizeof(ih);
  fh.bfSize = fh.bfOffBits + bytes;
  f.write(reinterpret_cast<const char*>(&fh), sizeof(fh));
  f.write(reinterpret_cast<const char*>(&ih), sizeof(ih));
  // Opaque: what a GDI copy leaves in the fourth byte is no alpha.
  std::vector<uint32_t> opaque(px_);
  for (uint32_t& p : opaque) p |= 0xFF000000u;
  f.write(reinterpret_cast<const char*>(opaque.data()), bytes);
}

HWND HwndOf(const ui::WindowWnd& wnd) { return ui::CurrentWin32()->HwndOf(wnd); }

// With a zero or negative size the result is a default Pixels whose Valid() is false.
static Pixels Capture(HDC src, int w, int h, const std::function<void(HDC)>& draw) {
  if (w <= 0 || h <= 0) return {};
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = w;
  // Top-down layout: row y starts at y*w in `bits`, which is the indexing At uses.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC mem = CreateCompatibleDC(src);
  HBITMAP bmp = CreateDIBSection(src, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bmp);
  draw(mem);
  // GDI may batch drawing, so the flush is needed before `bits` is read.
  GdiFlush();
  // The bits are copied out while the DIB section is still alive, since deleting the bitmap below
  // frees them.
  std::vector<uint32_t> px(static_cast<const uint32_t*>(bits),
                           static_cast<const uint32_t*>(bits) + static_cast<size_t>(w) * h);
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  return Pixels(w, h, std::move(px));
}

Pixels OnScreen(const ui::WindowWnd& wnd) {
  HWND hwnd = HwndOf(wnd);
  if (!hwnd) return {};
  RECT rc{};
  // The client rect's left and top are 0, so right and bottom give the width and height.
  GetClientRect(hwnd, &rc);
  HDC dc = GetDC(hwnd);
  Pixels p = Capture(dc, rc.right, rc.bottom, [&](HDC mem) {
    BitBlt(mem, 0, 0, rc.right, rc.bottom, dc, 0, 0, SRCCOPY);
  });
  ReleaseDC(hwnd, dc);
  return p;
}

Pixels Drawn(ui::WindowWnd& wnd) {
  ui::Win32Host* host = ui::CurrentWin32()->HostOf(wnd);
  if (!host) return {};
  RECT rc{};
  GetClientRect(host->Hwnd(), &rc);
  HDC screen = GetDC(nullptr);
  Pixels p = Capture(screen, rc.right, rc.bottom, [&](HDC mem) { host->PaintInto(mem, rc); });
  ReleaseDC(nullptr, screen);
  return p;
}

void PumpFor(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // do-while: even with ms <= 0 the loop pumps once.
  do {
    ui::CurrentWin32()->Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } while (std::chrono::steady_clock::now() < end);
}

bool WaitFor(const std::function<bool()>& ok, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    ui::CurrentWin32()->Pump();
    if (ok()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // One last check after the deadline, so a condition that becomes true during the final sleep
  // still counts.
  return ok();
}

bool ScreenShows(const ui::WindowWnd& wnd, ui::Point p, Rgb want) {
  // Each poll captures the window again, so this waits for the pixel to actually be repainted.
  return WaitFor([&] { return IsNear(OnScreen(wnd).At(p.x, p.y), want); });
}

void Mouse(DWORD flags, ui::Point p, DWORD data) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.mouseData = data;
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  // Absolute coordinates are normalized to 0..65535 across the screen, with w/2 added for
  // rounding; e.g. w=1920, x=960 gives (62913600+960)/1919 = 32785.
  in.mi.dx = static_cast<LONG>((p.x * 65535 + w / 2) / std::max(1, w - 1));
  in.mi.dy = static_cast<LONG>((p.y * 65535 + h / 2) / std::max(1, h - 1));
  in.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &in, sizeof(INPUT));
}

void MoveTo(ui::Point p) {
  SetCursorPos(p.x, p.y);
  Mouse(MOUSEEVENTF_MOVE, p);
  PumpFor(30);
}

void ClickAt(ui::Point p) {
  MoveTo(p);
  Mouse(MOUSEEVENTF_LEFTDOWN, p);
  // The pumps between down and up, and after up, let the window handle each button message
  // separately.
  PumpFor(10);
  Mouse(MOUSEEVENTF_LEFTUP, p);
  PumpFor(30);
}

ui::Rect ScreenRectOf(ui::WindowWnd& wnd, const char* control) {
  ui::Control* c = wnd.GetPaintManager()->FindControl(control);
  // If the control is missing, the empty rect maps to a zero-size rect at the client origin.
  const ui::Rect r = c ? c->GetPos() : ui::Rect{};
  const ui::Point tl = wnd.ClientToScreen({r.left, r.top});
  return {tl.x, tl.y, tl.x + r.Width(), tl.y + r.Height()};
}

std::string ClassOf(const ui::WindowWnd& wnd) {
  wchar_t name[128] = {};
  const int n = GetClassNameW(HwndOf(wnd), name, 128);
  // GetClassNameW returns 0 on failure, which gives an empty string.
  return ui::Narrow(name, static_cast<size_t>(std::max(0, n)));
}

static std::map<UINT_PTR, std::function<void()>>& Tasks() {
  // The map is allocated and never freed, so it is still usable during static destruction.
  static auto& tasks = *new std::map<UINT_PTR, std::function<void()>>;
  return tasks;
}

static void CALLBACK Fire(HWND, UINT, UINT_PTR id, DWORD) {
  // Timers from SetTimer repeat, so the timer is killed first to make each task run at most once.
  KillTimer(nullptr, id);
  auto it = Tasks().find(id);
  if (it == Tasks().end()) return;
  // The task is moved out and erased before it runs, so a task that calls After again (as a retry
  // does) inserts into the map without touching the entry being run.
  auto task = std::move(it->second);
  Tasks().erase(it);
  task();
}

void After(int ms, std::function<void()> task) {
  // With a null HWND the timer belongs to this thread and fires from whichever message loop
  // dispatches there, including a modal loop that blocks the caller.
  const UINT_PTR id = SetTimer(nullptr, 0, static_cast<UINT>(ms), &Fire);
  Tasks()[id] = std::move(task);
}
