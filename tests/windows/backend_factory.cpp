#include "backend_factory.h"

#include "ui/backend/headless/headless.h"
#include "ui/core/paint_manager.h"

namespace {

class HeadlessTestBackend : public TestBackend {
 public:
  HeadlessTestBackend() {
    drv_.SetWorkArea({0, 0, 1280, 800});
    drv_.SetIdleLimit(3000);
  }
  void Pump() override { drv_.Pump(); }
  bool Click(ui::WindowWnd& wnd, const char* control) override { return drv_.Click(wnd, control); }
  void PressKey(ui::WindowWnd& wnd, uint32_t vk) override { drv_.PressKey(wnd, vk); }
  void Later(std::function<void()> task) override { drv_.PostTask(std::move(task)); }
  void Wait(unsigned ms) override { drv_.AdvanceTime(ms); }

 private:
  ui::HeadlessDriver drv_;
};

}  // namespace

std::vector<std::string> TestBackendNames() {
  std::vector<std::string> names{"headless"};
  for (const std::string& n : DisplayBackendNames()) names.push_back(n);
  return names;
}

std::unique_ptr<TestBackend> MakeTestBackend(const std::string& name, std::string* error) {
  if (name == "headless") return std::make_unique<HeadlessTestBackend>();
  return MakeDisplayBackend(name, error);
}
