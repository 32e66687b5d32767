#include "platform/secret_protect.h"
#include "platform/secret_places.h"

#include <memory>

#include <windows.h>
#include <wincrypt.h>

namespace platform {
namespace {

std::string TakeBlob(DATA_BLOB& blob) {
  std::string out(reinterpret_cast<const char*>(blob.pbData), blob.cbData);
  SecureZeroMemory(blob.pbData, blob.cbData);
  LocalFree(blob.pbData);
  return out;
}

}  // namespace

std::optional<std::string> ProtectSecret(std::string_view plain, std::string_view,
                                         bool* keyringSilent) {
  if (keyringSilent) *keyringSilent = false;
  DATA_BLOB in{static_cast<DWORD>(plain.size()),
               reinterpret_cast<BYTE*>(const_cast<char*>(plain.data()))};
  DATA_BLOB out{};
  if (!CryptProtectData(&in, L"volan", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                        &out)) {
    return std::nullopt;
  }
  return TakeBlob(out);
}

std::optional<std::string> UnprotectSecret(std::string_view stored, bool* keyringSilent) {
  if (keyringSilent) *keyringSilent = false;
  if (stored.empty()) return std::nullopt;
  DATA_BLOB in{static_cast<DWORD>(stored.size()),
               reinterpret_cast<BYTE*>(const_cast<char*>(stored.data()))};
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &out)) {
    return std::nullopt;
  }
  return TakeBlob(out);
}

bool LooksProtected(std::string_view stored) {
  // A DPAPI blob starts with its version (1) and the provider's GUID; take
  // them from a blob made here (wine's provider differs from Windows').
  static const std::string& header = *new std::string([] {
    std::optional<std::string> sample = ProtectSecret("x", {});
    if (sample && sample->size() >= 20) return sample->substr(0, 20);
    return std::string("\x01\x00\x00\x00\xD0\x8C\x9D\xDF\x01\x15\xD1\x11\x8C\x7A\x00\xC0"
                       "\x4F\xC2\x97\xEB",
                       20);
  }());
  return stored.size() > header.size() && stored.substr(0, header.size()) == header;
}

// The DPAPI blob is the whole secret: nothing is kept elsewhere.
bool ForgetSecret(std::string_view, bool* keyringSilent) {
  if (keyringSilent) *keyringSilent = false;
  return true;
}

namespace {

// Nothing here asks for places: DPAPI needs none.
class NoPlaces final : public SecretPlaces {
 public:
  std::string KeyFile() override { return {}; }
  bool ServiceAllowed() override { return false; }
  std::chrono::milliseconds ServiceTimeout() override { return std::chrono::seconds(5); }
};

}  // namespace

std::unique_ptr<SecretPlaces> MakeSystemSecretPlaces() { return std::make_unique<NoPlaces>(); }

}  // namespace platform
