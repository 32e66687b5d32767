/*
 * Provides the "gtk" display back end. GtkTestBackend drives windows through the X server by
 * running xdotool commands, then pumps GTK's loop for a few tens of milliseconds so the events
 * reach the window before the call returns. Points are turned into screen coordinates with
 * ClientToScreen. Keys follow the pointer, so PressKey and TypeText move it to the window's centre
 * first. The queries read state back from GDK and GTK: the pending update area, the window's
 * cursor and the widget's tool tip.
 */
#include <chrono>
#include <map>
#include <thread>

#include "backend_factory.h"
#include "ui/core/control.h"
#include "ui/core/paint_manager.h"
#include "ui/gtk_fixture.h"

namespace {

// GTK under X: input goes through the X server with xdotool, so the suite
// covers the back end's event translation too.
class GtkTestBackend : public TestBackend {
 public:
  void Pump() override { PumpFor(40); }
  bool Click(ui::WindowWnd& wnd, const char* control) override {
    ui::PaintManager* pm = wnd.GetPaintManager();
    ui::Control* c = pm ? pm->FindControl(control) : nullptr;
    // False for a missing control, one hidden somewhere in its tree, or a window not shown, as the
    // interface promises.
    if (!c || !c->IsVisibleInTree() || !wnd.IsVisible()) return false;
    return ClickAt(wnd, c->GetPos().Center());
  }
  bool ClickAt(ui::WindowWnd& wnd, ui::Point client) override {
    if (!wnd.IsVisible()) return false;
    PumpFor(30);  // mapped and placed before the pointer moves
    MoveTo(wnd, client);
    Run("click 1");
    // Pumping after the click lets the press and release be handled before Click returns.
    PumpFor(20);
    return true;
  }
  void MouseMove(ui::WindowWnd& wnd, ui::Point client) override { MoveTo(wnd, client); }
  void Press(ui::WindowWnd& wnd, ui::Point client) override {
    MoveTo(wnd, client);
    Run("mousedown 1");
    PumpFor(20);
  }
  void Release(ui::WindowWnd& wnd, ui::Point client) override {
    MoveTo(wnd, client);
    Run("mouseup 1");
    PumpFor(20);
  }
  void Wheel(ui::WindowWnd& wnd, ui::Point client, int delta) override {
    MoveTo(wnd, client);
    // X reports notches as buttons 4 (up) and 5 (down).
    for (int n = 0; n < std::abs(delta) / 120; ++n) {
      Run(delta > 0 ? "click 4" : "click 5");
      PumpFor(10);
    }
    PumpFor(20);
  }
  void PressKey(ui::WindowWnd& wnd, uint32_t vk, bool shift, bool ctrl) override {
    FocusPointer(wnd);
    // For example ctrl and shift with 'A' run "key ctrl+shift+a".
    Run(std::string("key ") + (ctrl ? "ctrl+" : "") + (shift ? "shift+" : "") + KeyName(vk));
    PumpFor(20);
  }
  void TypeText(ui::WindowWnd& wnd, const std::string& text) override {
    FocusPointer(wnd);
    // The text goes inside single quotes in the command line, with 5 ms between keys.
    Run("type --delay 5 '" + text + "'");
    PumpFor(20);
  }
  bool RepaintPending(ui::WindowWnd& wnd) override {
    GdkWindow* gw = GdkOf(wnd);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    cairo_region_t* area = gw ? gdk_window_get_update_area(gw) : nullptr;
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (!area) return false;
    // Taking the area took it from GDK too: give it back.
    gdk_window_invalidate_region(gw, area, TRUE);
    // The region returned by the update-area query belongs to the caller; it is freed once it has
    // been invalidated again.
    cairo_region_destroy(area);
    return true;
  }
  void Settle(ui::WindowWnd& wnd) override {
    // Waits up to 2000 ms for GDK to have no update area left, then pumps once more.
    uitest::WaitForGtk([&] { return !RepaintPending(wnd); }, 2000);
    PumpFor(20);
  }
  ui::CursorShape Cursor(ui::WindowWnd& wnd) override {
    GdkWindow* gw = GdkOf(wnd);
    GdkCursor* now = gw ? gdk_window_get_cursor(gw) : nullptr;
    // A window with no cursor of its own shows the default arrow.
    if (!now) return ui::CursorShape::Arrow;
    // GDK keeps one cursor object per name and display.
    const std::pair<const char*, ui::CursorShape> names[] = {
        {"pointer", ui::CursorShape::Hand},     {"text", ui::CursorShape::IBeam},
        {"ew-resize", ui::CursorShape::SizeWE}, {"ns-resize", ui::CursorShape::SizeNS},
        {"default", ui::CursorShape::Arrow},
    };
    for (const auto& [name, shape] : names) {
      // Cursors are compared by pointer. Each lookup takes a reference that is released right
      // away, whether or not it matched.
      GdkCursor* c = gdk_cursor_new_from_name(gdk_window_get_display(gw), name);
      const bool same = c == now;
      if (c) g_object_unref(c);
      if (same) return shape;
    }
    return ui::CursorShape::Arrow;
  }
  std::string ToolTip(ui::WindowWnd& wnd) override {
    GtkWidget* w = uitest::WidgetOf(wnd);
    gchar* tip = w ? gtk_widget_get_tooltip_text(w) : nullptr;
    // The text is copied before g_free, and a widget without a tip gives "".
    const std::string out = tip ? tip : "";
    g_free(tip);
    return out;
  }
  void Later(std::function<void()> task) override {
    // A heap copy, because g_timeout_add carries only one pointer. The callback runs it once,
    // about 30 ms later, from whatever GTK loop is running, then deletes it; G_SOURCE_REMOVE keeps
    // it from repeating.
    auto* t = new std::function<void()>(std::move(task));
    g_timeout_add(30, [](gpointer data) -> gboolean {
      auto* fn = static_cast<std::function<void()>*>(data);
      (*fn)();
      delete fn;
      return G_SOURCE_REMOVE;
    }, t);
  }
  // Pumps 60 ms past `ms`, so timers due near the end of the span still get to fire.
  void Wait(unsigned ms) override { PumpFor(static_cast<int>(ms) + 60); }

 private:
  static void Run(const std::string& args) { (void)uitest::Xdotool(args); }
  static void PumpFor(int ms) { uitest::PumpGtk(ms); }
  static GdkWindow* GdkOf(ui::WindowWnd& wnd) {
    GtkWidget* w = uitest::WidgetOf(wnd);
    return w ? gtk_widget_get_window(w) : nullptr;
  }
  static void MoveTo(ui::WindowWnd& wnd, ui::Point client) {
    // xdotool's mousemove takes screen coordinates.
    const ui::Point p = wnd.ClientToScreen(client);
    Run("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y));
    PumpFor(20);
  }
  // X focus follows the pointer when no window manager runs.
  static void FocusPointer(ui::WindowWnd& wnd) {
    const ui::Point p = wnd.ClientToScreen(wnd.GetClientRect().Center());
    Run("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y));
    PumpFor(20);
  }
  static std::string KeyName(uint32_t vk) {
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
      // Letters become lower-case X key names ('A' gives "a"); digits stay as they are.
      return std::string(1, static_cast<char>(vk >= 'A' ? vk - 'A' + 'a' : vk));
    }
    switch (vk) {
      case ui::UIVK_ESCAPE: return "Escape";
      case ui::UIVK_RETURN: return "Return";
      case ui::UIVK_BACK: return "BackSpace";
      case ui::UIVK_DELETE: return "Delete";
      case ui::UIVK_LEFT: return "Left";
      case ui::UIVK_RIGHT: return "Right";
      case ui::UIVK_UP: return "Up";
      case ui::UIVK_DOWN: return "Down";
      case ui::UIVK_HOME: return "Home";
      case ui::UIVK_END: return "End";
      case ui::UIVK_SPACE: return "space";
      // Any other code is sent as Tab.
      default: return "Tab";
    }
  }
};

}  // namespace

std::vector<std::string> DisplayBackendNames() { return {"gtk"}; }

std::unique_ptr<TestBackend> MakeDisplayBackend(const std::string& name, std::string* error) {
  if (name != "gtk") {
    // `error` is filled only when the caller passed one.
    if (error) *error = "no display back end named " + name;
    return nullptr;
  }
  // When GTK cannot start, InstallGtk leaves its reason in `error`, and nullptr tells the caller
  // there is no display.
  if (!uitest::InstallGtk(error)) return nullptr;
  return std::make_unique<GtkTestBackend>();
}
