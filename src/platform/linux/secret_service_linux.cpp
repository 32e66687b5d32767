#include "platform/linux/secret_service.h"

#include <libsecret/secret.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace platform::linux_secret {
namespace {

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

// A failed call may come from a bus connection that has gone away (the
// session bus restarted): drop the cached one so the next call reconnects.
void Reset(GError* error) {
  if (!error) return;
  g_error_free(error);
  secret_service_disconnect();
}

}  // namespace

bool ServiceAvailable() {
  if (const char* addr = std::getenv("DBUS_SESSION_BUS_ADDRESS"); addr && *addr) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat st {};
  return runtime && *runtime && ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 &&
         S_ISSOCK(st.st_mode);
}

std::optional<std::string> StoreInService(std::string_view plain, std::string_view slot) {
  // The password calls take C strings.
  if (plain.find('\0') != std::string_view::npos || slot.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  std::string p(plain), s(slot);
  GError* error = nullptr;
  gboolean ok = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, "volan password",
                                           p.c_str(), nullptr, &error, "slot", s.c_str(),
                                           static_cast<const char*>(nullptr));
  std::fill(p.begin(), p.end(), '\0');
  Reset(error);
  if (!ok) return std::nullopt;
  return s;
}

std::optional<std::string> LookupInService(std::string_view reference) {
  if (reference.find('\0') != std::string_view::npos) return std::nullopt;
  std::string s(reference);
  GError* error = nullptr;
  gchar* found = secret_password_lookup_sync(Schema(), nullptr, &error, "slot", s.c_str(),
                                             static_cast<const char*>(nullptr));
  Reset(error);
  if (!found) return std::nullopt;
  std::string out(found);
  secret_password_free(found);
  return out;
}

}  // namespace platform::linux_secret
