/*
 * Provides the "win32" display back end. Win32TestBackend moves the real cursor and sends
 * synthetic input through SendInput, then pumps messages so the window procedure has handled the
 * input before the call returns. Keyboard input only reaches a foreground, focused window, so
 * PressKey and TypeText call Activate first. The queries read state back through Win32: the update
 * region, the current cursor compared with system cursor handles, and the text of the tool tip
 * window owned by the test window. MakeDisplayBackend installs a Win32 ui back end only when none
 * is current.
 */
#include "backend_factory.h"

#include <vector>

#include "ui/backend/win32/win32_backend_win.h"
#include "ui/core/control.h"
#include "ui/core/paint_manager.h"
#include "win32_probe.h"
// After <windows.h> (win32_probe.h).
#include <commctrl.h>

namespace {

// Win32 (under wine in the test command): input goes in as hardware input
// with SetCursorPos and SendInput, so the suite covers the window
// procedure's translation, hit-testing and activation too.
class Win32TestBackend : public TestBackend {
 public:
  // Flags 0 make a key-down event; KEYEVENTF_KEYUP makes the release.
  static INPUT Key(WORD vk, DWORD flags) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = flags;
    return in;
  }
  static void Activate(ui::WindowWnd& wnd) {
    HWND hwnd = HwndOf(wnd);
    // Foreground first, then focus, so the keystrokes SendInput queues land in this window.
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);
    PumpFor(20);
  }
  void Pump() override { PumpFor(40); }
  bool Click(ui::WindowWnd& wnd, const char* control) override {
    ui::PaintManager* pm = wnd.GetPaintManager();
    ui::Control* c = pm ? pm->FindControl(control) : nullptr;
    if (!c || !c->IsVisibleInTree() || !wnd.IsVisible()) return false;
    // Pumping first lets pending moves settle before the control's centre is turned into a screen
    // point.
    PumpFor(30);
    ::ClickAt(wnd.ClientToScreen(c->GetPos().Center()));
    return true;
  }
  bool ClickAt(ui::WindowWnd& wnd, ui::Point client) override {
    if (!wnd.IsVisible()) return false;
    PumpFor(30);
    ::ClickAt(wnd.ClientToScreen(client));
    return true;
  }
  void MouseMove(ui::WindowWnd& wnd, ui::Point client) override { MoveTo(wnd.ClientToScreen(client)); }
  void Press(ui::WindowWnd& wnd, ui::Point client) override {
    MoveTo(wnd.ClientToScreen(client));
    // The button event carries the same screen point the cursor was just moved to.
    Mouse(MOUSEEVENTF_LEFTDOWN, wnd.ClientToScreen(client));
    PumpFor(20);
  }
  void Release(ui::WindowWnd& wnd, ui::Point client) override {
    MoveTo(wnd.ClientToScreen(client));
    Mouse(MOUSEEVENTF_LEFTUP, wnd.ClientToScreen(client));
    PumpFor(20);
  }
  void Wheel(ui::WindowWnd& wnd, ui::Point client, int delta) override {
    MoveTo(wnd.ClientToScreen(client));
    Mouse(MOUSEEVENTF_WHEEL, wnd.ClientToScreen(client), static_cast<DWORD>(delta));
    PumpFor(30);
  }
  void PressKey(ui::WindowWnd& wnd, uint32_t vk, bool shift, bool ctrl) override {
    Activate(wnd);
    std::vector<INPUT> in;
    // Modifiers go down first and come up in reverse, all in one SendInput call. Ctrl and shift
    // with 'A' send Ctrl down, Shift down, A down, A up, Shift up, Ctrl up.
    if (ctrl) in.push_back(Key(VK_CONTROL, 0));
    if (shift) in.push_back(Key(VK_SHIFT, 0));
    in.push_back(Key(static_cast<WORD>(vk), 0));
    in.push_back(Key(static_cast<WORD>(vk), KEYEVENTF_KEYUP));
    if (shift) in.push_back(Key(VK_SHIFT, KEYEVENTF_KEYUP));
    if (ctrl) in.push_back(Key(VK_CONTROL, KEYEVENTF_KEYUP));
    SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
    PumpFor(20);
  }
  void TypeText(ui::WindowWnd& wnd, const std::string& text) override {
    Activate(wnd);
    std::vector<INPUT> in;
    for (char c : text) {
      INPUT down{};
      down.type = INPUT_KEYBOARD;
      // KEYEVENTF_UNICODE with the character in wScan needs no virtual-key mapping. Each byte goes
      // as one UTF-16 unit, which fits only the ASCII text the interface allows.
      down.ki.wScan = static_cast<WORD>(static_cast<unsigned char>(c));
      down.ki.dwFlags = KEYEVENTF_UNICODE;
      INPUT up = down;
      up.ki.dwFlags |= KEYEVENTF_KEYUP;
      in.push_back(down);
      in.push_back(up);
    }
    SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
    PumpFor(20);
  }
  bool RepaintPending(ui::WindowWnd& wnd) override {
    // With no rectangle wanted, GetUpdateRect only reports whether the update region is non-empty.
    return GetUpdateRect(HwndOf(wnd), nullptr, FALSE) != FALSE;
  }
  void Settle(ui::WindowWnd& wnd) override {
    // UpdateWindow paints at once when the update region is non-empty.
    UpdateWindow(HwndOf(wnd));
    PumpFor(20);
  }
  ui::CursorShape Cursor(ui::WindowWnd&) override {
    const HCURSOR now = GetCursor();
    // LoadCursorW with no instance returns the shared system cursor handle, so equal handles
    // identify the shape. Any other cursor, no cursor included, counts as Arrow.
    const std::pair<int, ui::CursorShape> ids[] = {
        {32649, ui::CursorShape::Hand},   {32513, ui::CursorShape::IBeam},
        {32644, ui::CursorShape::SizeWE}, {32645, ui::CursorShape::SizeNS},
    };
    for (const auto& [id, shape] : ids)
      if (LoadCursorW(nullptr, MAKEINTRESOURCEW(id)) == now) return shape;
    return ui::CursorShape::Arrow;
  }
  struct TipSearch {
    HWND owner, tip;
  };
  // A plain function: a lambda has no stdcall conversion on i686.
  static BOOL CALLBACK FindTip(HWND h, LPARAM l) {
    // The LPARAM carries the search state from ToolTip.
    auto* f = reinterpret_cast<TipSearch*>(l);
    wchar_t cls[64] = {};
    GetClassNameW(h, cls, 64);
    if (GetWindow(h, GW_OWNER) == f->owner && lstrcmpiW(cls, TOOLTIPS_CLASSW) == 0) f->tip = h;
    // Returning FALSE once a tip is found stops the enumeration.
    return f->tip == nullptr;
  }
  std::string ToolTip(ui::WindowWnd& wnd) override {
    // The tool tip control the window made, owned by it.
    TipSearch find{HwndOf(wnd), nullptr};
    // Only the calling thread's windows are searched, so the tool tip must belong to the test
    // thread.
    EnumThreadWindows(GetCurrentThreadId(), FindTip, reinterpret_cast<LPARAM>(&find));
    if (!find.tip) return "";
    wchar_t text[256] = {};
    TTTOOLINFOW ti{};
    ti.cbSize = sizeof(ti);
    ti.hwnd = find.owner;
    // Looks up the tool whose id is the owner's own window handle.
    ti.uId = reinterpret_cast<UINT_PTR>(find.owner);
    ti.lpszText = text;
    SendMessageW(find.tip, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&ti));
    std::string out;
    // Non-ASCII characters come back as '?'.
    for (const wchar_t* c = text; *c; ++c) out.push_back(static_cast<char>(*c < 128 ? *c : '?'));
    return out;
  }
  // A thread timer: its WM_TIMER runs through whatever loop is running.
  void Later(std::function<void()> task) override { After(30, std::move(task)); }
  void Wait(unsigned ms) override { PumpFor(static_cast<int>(ms) + 60); }
};

}  // namespace

std::vector<std::string> DisplayBackendNames() { return {"win32"}; }

std::unique_ptr<TestBackend> MakeDisplayBackend(const std::string& name, std::string* error) {
  if (name != "win32") {
    if (error) *error = "no display back end named " + name;
    return nullptr;
  }
  // When a Win32 back end is already current, it is kept, so later test instances reuse it.
  if (!ui::CurrentWin32()) {
    auto backend = ui::Win32Backend::Create(error);
    if (!backend) return nullptr;
    ui::SetBackend(std::move(backend));
  }
  return std::make_unique<Win32TestBackend>();
}
