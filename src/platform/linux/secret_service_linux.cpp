#include "platform/linux/secret_service.h"
#include "platform/secret_places.h"

#include <libsecret/secret.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>

namespace platform::linux_secret {
namespace {

long long LimitMs() {
  return std::max<long long>(1, CurrentSecretPlaces().ServiceTimeout().count());
}

const SecretSchema* Schema() {
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = "net.volan.StoredSecret";
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0] = {"slot", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &schema;
}

bool HasNul(std::string_view s) { return s.find('\0') != std::string_view::npos; }

// Keyring calls take turns on one main context of their own: nothing but
// their answers and deadlines wakes the caller, and what libsecret leaves
// to run later on that context (releasing a dropped connection to the
// service) runs at the next call. Both live as long as the process.
std::timed_mutex& CallLock() {
  static auto* lock = new std::timed_mutex;
  return *lock;
}
GMainContext* CallContext() {
  static GMainContext* context = g_main_context_new();
  return context;
}

// One call's state. On the heap: when even a cancelled call never completes
// (a service that answers neither the call nor its dismissal), it is left
// behind rather than freed under the pending callback.
struct Pending {
  GCancellable* cancel = g_cancellable_new();
  GAsyncResult* result = nullptr;
  bool expired = false;

  ~Pending() {
    if (result) g_object_unref(result);
    g_object_unref(cancel);
  }

  static void Ready(GObject*, GAsyncResult* res, gpointer self) {
    static_cast<Pending*>(self)->result = G_ASYNC_RESULT(g_object_ref(res));
  }
  static gboolean Expire(gpointer self) {
    auto* p = static_cast<Pending*>(self);
    p->expired = true;
    g_cancellable_cancel(p->cancel);
    return G_SOURCE_REMOVE;
  }
  static gboolean GiveUp(gpointer flag) {
    *static_cast<bool*>(flag) = true;
    return G_SOURCE_REMOVE;
  }
};

GSource* AddTimer(GMainContext* context, long long ms, GSourceFunc fn, gpointer data) {
  GSource* timer = g_timeout_source_new(static_cast<guint>(ms));
  g_source_set_callback(timer, fn, data, nullptr);
  g_source_attach(timer, context);
  return timer;
}

void DropTimer(GSource* timer) {
  if (!timer) return;
  g_source_destroy(timer);
  g_source_unref(timer);
}

// Starts the call through `start`, waits for its answer or the time limit,
// and hands the result to `finish` (with GError** for the error). Silent
// when the limit passed first. The call lock is held.
template <typename Start, typename Finish>
Answer RunOnce(Start& start, Finish& finish, bool* connectionClosed) {
  *connectionClosed = false;
  GMainContext* context = CallContext();
  auto* p = new Pending;
  g_main_context_push_thread_default(context);
  start(p->cancel, &Pending::Ready, p);
  GSource* deadline = AddTimer(context, LimitMs(), &Pending::Expire, p);
  // A cancelled call normally completes at once; allow it one more second.
  bool abandoned = false;
  GSource* grace = nullptr;
  while (!p->result && !abandoned) {
    if (p->expired && !grace) grace = AddTimer(context, 1000, &Pending::GiveUp, &abandoned);
    g_main_context_iteration(context, TRUE);
  }
  DropTimer(deadline);
  DropTimer(grace);

  Answer answer = Answer::Silent;
  bool stale = true;
  if (!abandoned) {
    GError* error = nullptr;
    const bool ok = finish(p->result, &error);
    stale = p->expired || error;
    *connectionClosed = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CLOSED);
    if (error) g_error_free(error);
    answer = p->expired ? Answer::Silent : ok ? Answer::Done : Answer::Failed;
    delete p;
  }
  if (stale) {
    // The cached connection to the service may be dead (the bus restarted)
    // or hung: drop it, and let the context release it now, so that the
    // next call connects afresh.
    secret_service_disconnect();
    while (g_main_context_iteration(context, FALSE)) {
    }
  }
  g_main_context_pop_thread_default(context);
  return answer;
}

// The default service, with its bus connection told not to end the process
// when the bus goes away (its "closed" notice runs on our context).
Answer PrepareService(bool* connectionClosed) {
  auto start = [](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
    secret_service_get(SECRET_SERVICE_NONE, c, cb, data);
  };
  auto finish = [](GAsyncResult* r, GError** e) {
    SecretService* service = secret_service_get_finish(r, e);
    if (!service) return false;
    g_dbus_connection_set_exit_on_close(g_dbus_proxy_get_connection(G_DBUS_PROXY(service)),
                                        FALSE);
    g_object_unref(service);  // libsecret keeps it for the next calls
    return true;
  };
  return RunOnce(start, finish, connectionClosed);
}

template <typename Start, typename Finish>
Answer Bounded(Start start, Finish finish) {
  std::unique_lock<std::timed_mutex> turn(CallLock(), std::defer_lock);
  // Another call holds the keyring at most its own limit and grace, twice.
  if (!turn.try_lock_for(std::chrono::milliseconds(2 * LimitMs() + 3000))) {
    return Answer::Silent;
  }
  auto attempt = [&](bool* closed) {
    Answer a = PrepareService(closed);
    return a == Answer::Done ? RunOnce(start, finish, closed) : a;
  };
  bool closed = false;
  Answer answer = attempt(&closed);
  // A connection found closed was a stale one: one more try on a new one.
  if (closed) answer = attempt(&closed);
  return answer;
}

}  // namespace


bool ServiceAvailable() {
  if (const char* addr = std::getenv("DBUS_SESSION_BUS_ADDRESS"); addr && *addr) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat st {};
  return runtime && *runtime && ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 &&
         S_ISSOCK(st.st_mode);
}

Answer StoreInService(std::string_view plain, std::string_view slot) {
  // The password calls take C strings.
  if (HasNul(plain) || HasNul(slot)) return Answer::Failed;
  std::string p(plain), s(slot);
  Answer a = Bounded(
      [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
        secret_password_store(Schema(), SECRET_COLLECTION_DEFAULT, "volan password", p.c_str(), c,
                              cb, data, "slot", s.c_str(), static_cast<const char*>(nullptr));
      },
      [](GAsyncResult* r, GError** e) { return secret_password_store_finish(r, e) != FALSE; });
  std::fill(p.begin(), p.end(), '\0');
  return a;
}

Answer LookupInService(std::string_view reference, std::string* secret) {
  if (HasNul(reference)) return Answer::Failed;
  std::string s(reference);
  return Bounded(
      [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
        secret_password_lookup(Schema(), c, cb, data, "slot", s.c_str(),
                               static_cast<const char*>(nullptr));
      },
      [secret](GAsyncResult* r, GError** e) {
        gchar* found = secret_password_lookup_finish(r, e);
        if (!found) return false;
        secret->assign(found);
        secret_password_free(found);
        return true;
      });
}

Answer ClearInService(std::string_view slot) {
  if (HasNul(slot)) return Answer::Failed;
  std::string s(slot);
  return Bounded(
      [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
        secret_password_clear(Schema(), c, cb, data, "slot", s.c_str(),
                              static_cast<const char*>(nullptr));
      },
      [](GAsyncResult* r, GError** e) {
        // False with no error: there was nothing to remove.
        secret_password_clear_finish(r, e);
        return *e == nullptr;
      });
}

}  // namespace platform::linux_secret
