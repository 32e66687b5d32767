// Balloons as desktop notifications over GDBus, every call asynchronous.
#include "ui/backend/gtk/gtk_balloon_linux.h"

#include <gio/gio.h>

#include <optional>
#include <utility>

namespace ui {

namespace {
constexpr char kName[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
constexpr char kIface[] = "org.freedesktop.Notifications";
// The daemon picks how long a balloon stays.
constexpr gint32 kExpiresDefault = -1;
}  // namespace

struct GtkBalloon::State {
  std::string app;
  std::string icon;
  GDBusConnection* bus = nullptr;  // the session bus once it is known
  bool noBus = false;              // no session bus: balloons are dropped
  bool busy = false;               // the bus lookup or a Notify is in flight
  guint32 id = 0;                  // the daemon's id of the shown balloon
  std::optional<std::pair<std::string, std::string>> next;  // to show next
  bool hide = false;               // close the shown balloon once its id is known

  ~State() {
    if (bus) g_object_unref(bus);
  }

  // Sends what is wanted when no call is in flight.
  static void Step(const std::shared_ptr<State>& s);
  static void OnBus(GObject*, GAsyncResult* res, gpointer data);
  static void OnNotified(GObject* source, GAsyncResult* res, gpointer data);
};

namespace {
std::string ValidUtf8(const std::string& s) {
  gchar* valid = g_utf8_make_valid(s.c_str(), -1);
  std::string out(valid);
  g_free(valid);
  return out;
}

// A reference for a call in flight: the state lives until the reply.
gpointer Keep(const std::shared_ptr<GtkBalloon::State>& s) {
  return new std::shared_ptr<GtkBalloon::State>(s);
}
std::shared_ptr<GtkBalloon::State> Take(gpointer data) {
  auto* held = static_cast<std::shared_ptr<GtkBalloon::State>*>(data);
  std::shared_ptr<GtkBalloon::State> s = std::move(*held);
  delete held;
  return s;
}
}  // namespace

void GtkBalloon::State::Step(const std::shared_ptr<State>& s) {
  if (s->busy) return;
  if (s->noBus) {
    s->next.reset();
    s->hide = false;
    return;
  }
  if (!s->bus) {
    // Nothing was shown without a bus, so only a balloon needs one.
    s->hide = false;
    if (!s->next) return;
    s->busy = true;
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, &State::OnBus, Keep(s));
    return;
  }
  if (s->next) {
    GVariantBuilder actions, hints;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    // D-Bus takes UTF-8 only; a text from outside may be anything.
    const std::string title = ValidUtf8(s->next->first), text = ValidUtf8(s->next->second);
    GVariant* args = g_variant_new("(susssasa{sv}i)", s->app.c_str(), s->id, s->icon.c_str(),
                                   title.c_str(), text.c_str(), &actions, &hints, kExpiresDefault);
    s->next.reset();
    s->hide = false;
    s->busy = true;
    g_dbus_connection_call(s->bus, kName, kPath, kIface, "Notify", args, G_VARIANT_TYPE("(u)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &State::OnNotified, Keep(s));
    return;
  }
  if (s->hide) {
    s->hide = false;
    if (s->id == 0) return;
    // No reply wanted: nothing waits for the daemon.
    g_dbus_connection_call(s->bus, kName, kPath, kIface, "CloseNotification",
                           g_variant_new("(u)", s->id), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                           nullptr, nullptr, nullptr);
    s->id = 0;
  }
}

void GtkBalloon::State::OnBus(GObject*, GAsyncResult* res, gpointer data) {
  std::shared_ptr<State> s = Take(data);
  GError* error = nullptr;
  s->bus = g_bus_get_finish(res, &error);
  if (!s->bus) {
    g_warning("balloons off: no session bus: %s", error ? error->message : "?");
    g_clear_error(&error);
    s->noBus = true;
  }
  s->busy = false;
  Step(s);
}

void GtkBalloon::State::OnNotified(GObject* source, GAsyncResult* res, gpointer data) {
  std::shared_ptr<State> s = Take(data);
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), res, &error);
  if (reply) {
    g_variant_get(reply, "(u)", &s->id);
    g_variant_unref(reply);
  } else {
    // Not shown (no daemon, or it did not answer in time): nothing to close.
    g_message("balloon not shown: %s", error ? error->message : "?");
    g_clear_error(&error);
    s->id = 0;
  }
  s->busy = false;
  Step(s);
}

GtkBalloon::GtkBalloon(std::string appName, std::string icon) : state_(std::make_shared<State>()) {
  // The icon may be a path in a folder whose name is not UTF-8: the daemon
  // then shows none rather than the call failing.
  state_->app = ValidUtf8(appName);
  state_->icon = ValidUtf8(icon);
}

GtkBalloon::~GtkBalloon() {
  Hide();
  // The close may be the last thing the program sends before it ends: hand it
  // to the bus now. This writes to the local socket; it does not wait for the
  // notification daemon.
  if (state_->bus) g_dbus_connection_flush_sync(state_->bus, nullptr, nullptr);
}

void GtkBalloon::Show(const std::string& title, const std::string& text) {
  state_->next.emplace(title, text);
  state_->hide = false;
  State::Step(state_);
}

void GtkBalloon::Hide() {
  state_->next.reset();
  state_->hide = true;
  State::Step(state_);
}

}  // namespace ui
