#pragma once
// Secret Services for tests, on a private SessionBus (session_bus.h).
// Linux tests only; test thread.
//   TestKeyring: gnome-keyring's secrets component, unlocked, its files in
//     a folder of the test's own.
//   SilentSecretService: owns the Secret Service's bus name and never
//     answers a call, as a keyring hung behind a prompt nobody sees.
#include <gio/gio.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "session_bus.h"

class TestKeyring {
 public:
  // Starts the keyring on `bus` with its files under `dir`; Missing() says
  // why when it could not.
  TestKeyring(const SessionBus& bus, const std::string& dir) {
    if (::access("/usr/bin/gnome-keyring-daemon", X_OK) != 0) {
      missing_ = "gnome-keyring-daemon not installed";
      return;
    }
    if (!bus.ok()) {
      missing_ = "no dbus-daemon";
      return;
    }
    const std::string data = dir + "/keyring-data", control = dir + "/keyring-control";
    ::mkdir(data.c_str(), 0700);
    ::mkdir(control.c_str(), 0700);
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);  // the keyring files go here
    const std::string cmd = "printf test | gnome-keyring-daemon --unlock --components=secrets "
                            "--control-directory=" + control + " >/dev/null 2>&1";
    const int rc = std::system(cmd.c_str());
    ::unsetenv("XDG_DATA_HOME");
    if (rc != 0) {
      missing_ = "gnome-keyring-daemon did not start";
      return;
    }
    // It outlives the bus: stopped by its process id at the end.
    pid_ = bus.WaitForName("org.freedesktop.secrets");
    if (pid_ <= 0) missing_ = "the Secret Service never appeared on the bus";
  }
  ~TestKeyring() {
    if (pid_ > 0) ::kill(pid_, SIGTERM);
  }
  TestKeyring(const TestKeyring&) = delete;
  TestKeyring& operator=(const TestKeyring&) = delete;

  const std::string& Missing() const { return missing_; }

 private:
  std::string missing_;
  pid_t pid_ = 0;
};

class SilentSecretService {
 public:
  // Takes the name on the session bus now set in the environment.
  SilentSecretService() {
    g_atomic_int_set(&calls_, 0);
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address) return;
    conn_ = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (!conn_) return;
    // Every call to us is swallowed before GDBus could answer it (even
    // with an error).
    g_dbus_connection_add_filter(conn_, &Swallow, nullptr, nullptr);
    GVariant* reply = g_dbus_connection_call_sync(
        conn_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", "org.freedesktop.secrets", 4u /*do not queue*/),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (!reply) return;
    guint32 result = 0;
    g_variant_get(reply, "(u)", &result);
    g_variant_unref(reply);
    owned_ = result == 1;  // primary owner
  }
  ~SilentSecretService() {
    if (conn_) {
      g_dbus_connection_close_sync(conn_, nullptr, nullptr);
      g_object_unref(conn_);
    }
  }
  SilentSecretService(const SilentSecretService&) = delete;
  SilentSecretService& operator=(const SilentSecretService&) = delete;

  bool ok() const { return owned_; }
  // How many calls were swallowed.
  int Calls() const { return g_atomic_int_get(&calls_); }

 private:
  static GDBusMessage* Swallow(GDBusConnection*, GDBusMessage* message, gboolean incoming,
                               gpointer) {
    if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
      g_atomic_int_inc(&calls_);
      g_object_unref(message);
      return nullptr;
    }
    return message;
  }
  static inline gint calls_ = 0;
  GDBusConnection* conn_ = nullptr;
  bool owned_ = false;
};
