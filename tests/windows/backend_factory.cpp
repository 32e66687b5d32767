/*
 * Builds the test back ends by name. "headless" is served here by a wrapper around
 * ui::HeadlessDriver, and every other name goes to the platform's MakeDisplayBackend. The wrapper
 * hands almost every TestBackend call straight to the driver. Press and Release instead dispatch
 * left-button messages to the window itself, with Press first moving the driver's pointer there.
 * Wait advances the driver's clock instead of sleeping. TestBackendNames puts "headless" first,
 * ahead of the display names.
 */
#include "backend_factory.h"

#include "ui/backend/headless/headless.h"
#include "ui/core/paint_manager.h"

namespace {

class HeadlessTestBackend : public TestBackend {
 public:
  HeadlessTestBackend() {
    // A fixed 1280x800 work area, so where windows are placed does not depend on the host's
    // screen.
    drv_.SetWorkArea({0, 0, 1280, 800});
    drv_.SetIdleLimit(3000);
  }
  void Pump() override { drv_.Pump(); }
  bool Click(ui::WindowWnd& wnd, const char* control) override { return drv_.Click(wnd, control); }
  bool ClickAt(ui::WindowWnd& wnd, ui::Point client) override { return drv_.ClickAt(wnd, client); }
  void MouseMove(ui::WindowWnd& wnd, ui::Point client) override { drv_.MouseMove(wnd, client); }
  void Press(ui::WindowWnd& wnd, ui::Point client) override {
    // The pointer is moved first so the driver's pointer position matches the point the
    // button-down message carries.
    drv_.MouseMove(wnd, client);
    wnd.Dispatch(ui::UIMSG_LBUTTONDOWN, 1, ui::MakePointParam(client));
  }
  void Release(ui::WindowWnd& wnd, ui::Point client) override {
    wnd.Dispatch(ui::UIMSG_LBUTTONUP, 0, ui::MakePointParam(client));
  }
  void Wheel(ui::WindowWnd& wnd, ui::Point client, int delta) override { drv_.Wheel(wnd, client, delta); }
  void PressKey(ui::WindowWnd& wnd, uint32_t vk, bool shift, bool ctrl) override {
    drv_.PressKey(wnd, vk, shift, ctrl);
  }
  void TypeText(ui::WindowWnd& wnd, const std::string& text) override { drv_.TypeText(wnd, text); }
  bool RepaintPending(ui::WindowWnd& wnd) override { return drv_.RepaintPending(wnd); }
  // Settle paints directly through the driver, so whatever RepaintPending reported is drawn at
  // once.
  void Settle(ui::WindowWnd& wnd) override { drv_.Paint(wnd); }
  ui::CursorShape Cursor(ui::WindowWnd& wnd) override { return drv_.Cursor(wnd); }
  std::string ToolTip(ui::WindowWnd& wnd) override { return drv_.ToolTip(wnd); }
  void Later(std::function<void()> task) override { drv_.PostTask(std::move(task)); }
  // Advancing the driver's time lets timers due within `ms` fire with no real delay.
  void Wait(unsigned ms) override { drv_.AdvanceTime(ms); }

 private:
  ui::HeadlessDriver drv_;
};

}  // namespace

// "headless" is listed first, then each display back end the platform reports, possibly none.
std::vector<std::string> TestBackendNames() {
  std::vector<std::string> names{"headless"};
  for (const std::string& n : DisplayBackendNames()) names.push_back(n);
  return names;
}

std::unique_ptr<TestBackend> MakeTestBackend(const std::string& name, std::string* error) {
  // Any other name, unknown ones included, is left to the display half, which fills `error` and
  // returns nullptr when it has no such back end.
  if (name == "headless") return std::make_unique<HeadlessTestBackend>();
  return MakeDisplayBackend(name, error);
}
