// Linux: the Secret Service when the session has one (secret_service_linux),
// else AES-256-GCM under a per-user key file. Stored forms start with a
// format byte so each is recognised and a legacy value is not mistaken.
#include "platform/secret_protect.h"
#include "platform/secret_places.h"
#include "platform/linux/secret_key_file.h"
#include "platform/linux/secret_service.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace platform {
namespace {

constexpr char kKeyFileFormat = '\x01';
constexpr char kServiceFormat = '\x02';
constexpr size_t kNonce = 12, kTag = 16;

using Ctx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::optional<std::string> Seal(std::string_view plain, const linux_secret::Key& key) {
  std::string out(1 + kNonce, '\0');
  out[0] = kKeyFileFormat;
  auto* nonce = reinterpret_cast<unsigned char*>(&out[1]);
  if (RAND_bytes(nonce, kNonce) != 1) return std::nullopt;
  Ctx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int len = 0;
  std::string body(plain.size() + 16, '\0');
  auto* b = reinterpret_cast<unsigned char*>(body.data());
  // The format byte is authenticated too.
  const auto* aad = reinterpret_cast<const unsigned char*>(out.data());
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) != 1 ||
      EVP_EncryptUpdate(ctx.get(), nullptr, &len, aad, 1) != 1 ||
      EVP_EncryptUpdate(ctx.get(), b, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) != 1) {
    return std::nullopt;
  }
  int total = len;
  if (EVP_EncryptFinal_ex(ctx.get(), b + total, &len) != 1) return std::nullopt;
  total += len;
  body.resize(static_cast<size_t>(total));
  unsigned char tag[kTag];
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTag, tag) != 1) return std::nullopt;
  out += body;
  out.append(reinterpret_cast<const char*>(tag), kTag);
  return out;
}

std::optional<std::string> Open(std::string_view stored, const linux_secret::Key& key) {
  if (stored.size() < 1 + kNonce + kTag || stored[0] != kKeyFileFormat) return std::nullopt;
  const auto* nonce = reinterpret_cast<const unsigned char*>(stored.data() + 1);
  std::string_view body = stored.substr(1 + kNonce, stored.size() - 1 - kNonce - kTag);
  std::string tag(stored.substr(stored.size() - kTag));
  Ctx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  std::string plain(body.size() + 16, '\0');
  auto* p = reinterpret_cast<unsigned char*>(plain.data());
  int len = 0;
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) != 1 ||
      EVP_DecryptUpdate(ctx.get(), nullptr, &len,
                        reinterpret_cast<const unsigned char*>(stored.data()), 1) != 1 ||
      EVP_DecryptUpdate(ctx.get(), p, &len, reinterpret_cast<const unsigned char*>(body.data()),
                        static_cast<int>(body.size())) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTag, tag.data()) != 1) {
    return std::nullopt;
  }
  int total = len;
  if (EVP_DecryptFinal_ex(ctx.get(), p + total, &len) != 1) {
    OPENSSL_cleanse(plain.data(), plain.size());
    return std::nullopt;  // altered, or another key
  }
  total += len;
  plain.resize(static_cast<size_t>(total));
  return plain;
}

}  // namespace

std::optional<std::string> ProtectSecret(std::string_view plain, std::string_view slot,
                                         bool* keyringSilent) {
  if (keyringSilent) *keyringSilent = false;
  if (CurrentSecretPlaces().ServiceAllowed() && linux_secret::ServiceAvailable()) {
    switch (linux_secret::StoreInService(plain, slot)) {
      case linux_secret::Answer::Done:
        return std::string(1, kServiceFormat) + std::string(slot);
      case linux_secret::Answer::Silent:
        if (keyringSilent) *keyringSilent = true;
        break;
      case linux_secret::Answer::Failed:
        break;
    }
  }
  std::optional<linux_secret::Key> key = linux_secret::LoadKey(true);
  if (!key) return std::nullopt;
  std::optional<std::string> sealed = Seal(plain, *key);
  OPENSSL_cleanse(key->data(), key->size());
  return sealed;
}

std::optional<std::string> UnprotectSecret(std::string_view stored, bool* keyringSilent) {
  if (keyringSilent) *keyringSilent = false;
  if (stored.empty()) return std::nullopt;
  if (stored[0] == kServiceFormat) {
    if (!CurrentSecretPlaces().ServiceAllowed() || !linux_secret::ServiceAvailable()) return std::nullopt;
    std::string secret;
    switch (linux_secret::LookupInService(stored.substr(1), &secret)) {
      case linux_secret::Answer::Done:
        return secret;
      case linux_secret::Answer::Silent:
        if (keyringSilent) *keyringSilent = true;
        return std::nullopt;
      case linux_secret::Answer::Failed:
        return std::nullopt;
    }
    return std::nullopt;
  }
  if (stored[0] != kKeyFileFormat) return std::nullopt;
  std::optional<linux_secret::Key> key = linux_secret::LoadKey(false);
  if (!key) return std::nullopt;
  std::optional<std::string> plain = Open(stored, *key);
  OPENSSL_cleanse(key->data(), key->size());
  return plain;
}

bool ForgetSecret(std::string_view slot, bool* keyringSilent) {
  if (keyringSilent) *keyringSilent = false;
  if (!CurrentSecretPlaces().ServiceAllowed() || !linux_secret::ServiceAvailable()) return true;
  const linux_secret::Answer a = linux_secret::ClearInService(slot);
  if (keyringSilent) *keyringSilent = a == linux_secret::Answer::Silent;
  return a == linux_secret::Answer::Done;
}

bool LooksProtected(std::string_view stored) {
  if (stored.empty()) return false;
  if (stored[0] == kKeyFileFormat) return stored.size() >= 1 + kNonce + kTag;
  return stored[0] == kServiceFormat && stored.size() > 1;
}

namespace {

class SystemPlaces final : public SecretPlaces {
 public:
  std::string KeyFile() override { return linux_secret::DefaultKeyFilePath(); }
  bool ServiceAllowed() override { return true; }
  std::chrono::milliseconds ServiceTimeout() override { return std::chrono::seconds(5); }
};

}  // namespace

std::unique_ptr<SecretPlaces> MakeSystemSecretPlaces() { return std::make_unique<SystemPlaces>(); }

}  // namespace platform
