#include "backend_factory.h"
#include "ui/core/control.h"
#include "ui/gtk_fixture.h"
#include "ui/core/paint_manager.h"

namespace {

// GTK under X: input goes through the X server with xdotool, so the suite
// covers the back end's event translation too.
class GtkTestBackend : public TestBackend {
 public:
  void Pump() override { PumpFor(40); }
  bool Click(ui::WindowWnd& wnd, const char* control) override {
    ui::PaintManager* pm = wnd.GetPaintManager();
    ui::Control* c = pm ? pm->FindControl(control) : nullptr;
    if (!c || !c->IsVisibleInTree() || !wnd.IsVisible()) return false;
    PumpFor(30);  // mapped and placed before the pointer moves
    const ui::Point p = wnd.ClientToScreen(c->GetPos().Center());
    Run("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y));
    PumpFor(20);
    Run("click 1");
    PumpFor(20);
    return true;
  }
  void PressKey(ui::WindowWnd& wnd, uint32_t vk) override {
    // X focus follows the pointer when no window manager runs.
    const ui::Point p = wnd.ClientToScreen(wnd.GetClientRect().Center());
    Run("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y));
    PumpFor(20);
    const char* key = vk == ui::UIVK_ESCAPE ? "Escape" : vk == ui::UIVK_RETURN ? "Return" : "Tab";
    Run(std::string("key ") + key);
    PumpFor(20);
  }
  void Later(std::function<void()> task) override {
    auto* t = new std::function<void()>(std::move(task));
    g_timeout_add(30, [](gpointer data) -> gboolean {
      auto* fn = static_cast<std::function<void()>*>(data);
      (*fn)();
      delete fn;
      return G_SOURCE_REMOVE;
    }, t);
  }
  void Wait(unsigned ms) override { PumpFor(static_cast<int>(ms) + 60); }

 private:
  static void Run(const std::string& args) { (void)uitest::Xdotool(args); }
  static void PumpFor(int ms) { uitest::PumpGtk(ms); }
};

}  // namespace

std::vector<std::string> DisplayBackendNames() { return {"gtk"}; }

std::unique_ptr<TestBackend> MakeDisplayBackend(const std::string& name, std::string* error) {
  if (name != "gtk") {
    if (error) *error = "no display back end named " + name;
    return nullptr;
  }
  if (!uitest::InstallGtk(error)) return nullptr;
  return std::make_unique<GtkTestBackend>();
}
