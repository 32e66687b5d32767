#include "backend_factory.h"

#include "ui/backend/win32/win32_backend_win.h"
#include "ui/core/control.h"
#include "ui/core/paint_manager.h"
#include "win32_probe.h"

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
    ClickAt(wnd.ClientToScreen(c->GetPos().Center()));
    return true;
  }
  void PressKey(ui::WindowWnd& wnd, uint32_t vk) override {
    HWND hwnd = HwndOf(wnd);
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
  if (!ui::CurrentWin32()) {
    auto backend = ui::Win32Backend::Create(error);
    if (!backend) return nullptr;
    ui::SetBackend(std::move(backend));
  }
  return std::make_unique<Win32TestBackend>();
}
