// The tray on GTK: an indicator (StatusNotifierItem through
// libayatana-appindicator) with its menu, and balloons as desktop
// notifications (gtk_balloon_linux.h). Main thread.
#include <libayatana-appindicator/app-indicator.h>

#include <string>

#include "ui/backend/gtk/gtk_backend_linux.h"
#include "ui/backend/gtk/gtk_balloon_linux.h"
#include "ui/core/window_wnd.h"

namespace ui {
namespace {

// Icons go by the resource id: "volan-16", "volan-127", "volan-129" in the
// icon theme that the deployment installs beside the program (icons/).
std::string IconName(int id) { return "volan-" + std::to_string(id); }

// The program's own icon theme folder, or "" when it is missing (the
// desktop's theme is searched then).
const std::string& IconThemeDir() {
  static const std::string& dir = *new std::string([] {
    std::string d;
    if (gchar* exe = g_file_read_link("/proc/self/exe", nullptr)) {
      gchar* parent = g_path_get_dirname(exe);
      d = std::string(parent) + "/icons";
      g_free(parent);
      g_free(exe);
    }
    return g_file_test(d.c_str(), G_FILE_TEST_IS_DIR) ? d : std::string();
  }());
  return dir;
}

// Notifications take a file where the program has one.
std::string NoteIcon(int id) {
  const std::string file = IconThemeDir().empty() ? std::string() : IconThemeDir() + "/" + IconName(id) + ".png";
  return !file.empty() && g_file_test(file.c_str(), G_FILE_TEST_EXISTS) ? file : IconName(id);
}

class GtkTray : public TrayIcon {
 public:
  GtkTray(GtkBackend& backend, WindowWnd& wnd, uint32_t callbackMsg)
      : backend_(backend), wnd_(wnd), callback_(callbackMsg), balloon_("volan", NoteIcon(16)) {
    static int serial = 0;
    const std::string id = "volan-" + std::to_string(++serial);
    indicator_ = app_indicator_new(id.c_str(), IconName(16).c_str(),
                                   APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    if (!IconThemeDir().empty()) app_indicator_set_icon_theme_path(indicator_, IconThemeDir().c_str());
    // An indicator shows only with a menu.
    menu_ = gtk_menu_new();
    g_object_ref_sink(menu_);
    app_indicator_set_menu(indicator_, GTK_MENU(menu_));
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
  }
  ~GtkTray() override {
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_PASSIVE);
    g_object_unref(indicator_);
    gtk_widget_destroy(menu_);
    g_object_unref(menu_);
  }
  void SetIcon(int resourceId) override {
    app_indicator_set_icon_full(indicator_, IconName(resourceId).c_str(), "volan");
  }
  void SetToolTip(const std::string& text) override {
    // An indicator has no tip; its title is what hosts show on hover.
    app_indicator_set_title(indicator_, text.c_str());
  }
  void ShowBalloon(const std::string& title, const std::string& text) override {
    balloon_.Show(title, text);
  }
  void HideBalloon() override { balloon_.Hide(); }
  void SetMenu(const MenuItems& items) override {
    GList* old = gtk_container_get_children(GTK_CONTAINER(menu_));
    for (GList* it = old; it; it = it->next) gtk_widget_destroy(GTK_WIDGET(it->data));
    g_list_free(old);
    for (const auto& [id, label] : items) {
      GtkWidget* item = gtk_menu_item_new_with_label(label.c_str());
      g_object_set_data(G_OBJECT(item), "volan-id", GINT_TO_POINTER(id));
      g_signal_connect(item, "activate", G_CALLBACK(OnActivate), this);
      gtk_menu_shell_append(GTK_MENU_SHELL(menu_), item);
      gtk_widget_show(item);
    }
    app_indicator_set_menu(indicator_, GTK_MENU(menu_));
  }

 private:
  static void OnActivate(GtkMenuItem* item, gpointer data) {
    auto* self = static_cast<GtkTray*>(data);
    const int id = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), "volan-id"));
    // Posted: the choice is handled after the menu is gone.
    self->backend_.Post(self->wnd_, self->callback_, static_cast<MsgParamW>(id), UIMSG_COMMAND);
  }

  GtkBackend& backend_;
  WindowWnd& wnd_;
  uint32_t callback_;
  AppIndicator* indicator_ = nullptr;
  GtkWidget* menu_ = nullptr;
  GtkBalloon balloon_;  // hidden when the tray goes
};

}  // namespace

std::unique_ptr<TrayIcon> MakeGtkTray(GtkBackend& backend, WindowWnd& wnd, uint32_t callbackMsg) {
  if (!backend.OnMainThread()) return nullptr;
  return std::make_unique<GtkTray>(backend, wnd, callbackMsg);
}

}  // namespace ui
