#include <windows.h>
#undef SendMessage
#undef PostMessage

#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include "backend_factory.h"
#include "ui/backend/win32/win32_backend_win.h"
#include "ui/core/control.h"
#include "ui/core/paint_manager.h"

namespace {

// Win32 (under wine in the test command): input goes in as hardware input
// with SetCursorPos and SendInput, so the suite covers the window
// procedure's translation, hit-testing and activation too.
class Win32TestBackend : public TestBackend {
 public:
  void Pump() override { PumpFor(40); }
  bool Click(ui::WindowWnd& wnd, const char* control) override {
    ui::PaintManager* pm = wnd.GetPaintManager();
    ui::Control* c = pm ? pm->FindControl(control) : nullptr;
    if (!c || !c->IsVisibleInTree() || !wnd.IsVisible()) return false;
    PumpFor(30);
    const ui::Point p = wnd.ClientToScreen(c->GetPos().Center());
    SetCursorPos(p.x, p.y);
    Mouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, p);
    PumpFor(20);
    Mouse(MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE, p);
    PumpFor(10);
    Mouse(MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE, p);
    PumpFor(20);
    return true;
  }
  void PressKey(ui::WindowWnd& wnd, uint32_t vk) override {
    HWND hwnd = ui::CurrentWin32()->HwndOf(wnd);
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);
    PumpFor(20);
    INPUT in[2]{};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = static_cast<WORD>(vk);
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof(INPUT));
    PumpFor(20);
  }
  void Later(std::function<void()> task) override {
    // A thread timer: its WM_TIMER runs through whatever loop is running.
    const UINT_PTR id = SetTimer(nullptr, 0, 30, &Win32TestBackend::Fire);
    Tasks()[id] = std::move(task);
  }
  void Wait(unsigned ms) override { PumpFor(static_cast<int>(ms) + 60); }

 private:
  static std::map<UINT_PTR, std::function<void()>>& Tasks() {
    static auto& tasks = *new std::map<UINT_PTR, std::function<void()>>;
    return tasks;
  }
  static void CALLBACK Fire(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    auto it = Tasks().find(id);
    if (it == Tasks().end()) return;
    auto task = std::move(it->second);
    Tasks().erase(it);
    task();
  }
  static void Mouse(DWORD flags, ui::Point p) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    in.mi.dx = static_cast<LONG>((p.x * 65535 + w / 2) / std::max(1, w - 1));
    in.mi.dy = static_cast<LONG>((p.y * 65535 + h / 2) / std::max(1, h - 1));
    in.mi.dwFlags = flags;
    SendInput(1, &in, sizeof(INPUT));
  }
  static void PumpFor(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
      ui::CurrentWin32()->Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < end);
  }
};

}  // namespace

std::vector<std::string> DisplayBackendNames() { return {"win32"}; }

std::unique_ptr<TestBackend> MakeDisplayBackend(const std::string& name, std::string* error) {
  if (name != "win32") {
    if (error) *error = "no display back end named " + name;
    return nullptr;
  }
  if (!ui::CurrentWin32()) {
    auto backend = ui::Win32Backend::Create(error);
    if (!backend) return nullptr;
    ui::SetBackend(std::move(backend));
  }
  return std::make_unique<Win32TestBackend>();
}
