#pragma once
// Keeps a secret (the remembered password) out of the settings file in any
// readable form. Protect turns it into opaque bytes for storing (the
// settings store Base64-encodes them); Unprotect turns them back.
//   Windows: CryptProtectData, user scope; the bytes are the DPAPI blob.
//   Linux: the Secret Service through libsecret when the session offers it
//   (the bytes are then a reference to the item), else AES-256-GCM with a
//   per-user key file (0600, created on first use).
// Any thread.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// `slot` names the place the secret belongs to (e.g. the settings file and
// key); a new Protect for the same slot replaces the Secret Service item.
// nullopt when the secret cannot be protected: then store nothing.
std::optional<std::string> ProtectSecret(std::string_view plain, std::string_view slot);

// nullopt when `stored` is not something ProtectSecret made here (e.g. a
// legacy plain value), was altered, or its key is gone.
std::optional<std::string> UnprotectSecret(std::string_view stored);

// Whether `stored` has the shape of something ProtectSecret makes, even
// when it no longer opens (key file or keyring item gone, another user's
// DPAPI blob). Such a value is a lost secret, not a legacy plain one.
[[nodiscard]] bool LooksProtected(std::string_view stored);

// Linux: the key file used when no Secret Service is there. Default
// $XDG_CONFIG_HOME/volan/secret.key or ~/.config/volan/secret.key; the
// variable VOLAN_SECRET_KEY_FILE overrides it, and so does this call
// (tests). An empty path restores the default. No effect on Windows.
void SetSecretKeyFile(std::string_view path);

// Linux: whether the Secret Service may be used (default: yes when a
// session bus is there). Tests switch it off to reach the key file.
void AllowSecretService(bool allow);

}  // namespace platform
