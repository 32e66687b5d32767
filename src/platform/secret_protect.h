#pragma once
// Keeps a secret (the remembered password) out of the settings file in any
// readable form. Protect turns it into opaque bytes for storing (the
// settings store Base64-encodes them); Unprotect turns them back.
//   Windows: CryptProtectData, user scope; the bytes are the DPAPI blob.
//   Linux: the Secret Service through libsecret when the session offers it
//   (the bytes are then a reference to the item), else AES-256-GCM with a
//   per-user key file (0600, created on first use).
// Any thread. A keyring call waits at most the time limit; the key file,
// the keyring and that limit come from secret_places.h.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// `keyringSilent`, when given, tells whether the Secret Service did not
// answer within the time limit (the call then went on without it).

// `slot` names the place the secret belongs to (e.g. the settings file and
// key); a new Protect for the same slot replaces the Secret Service item.
// A keyring that does not answer in time is passed over for the key file.
// nullopt when the secret cannot be protected: then store nothing.
std::optional<std::string> ProtectSecret(std::string_view plain, std::string_view slot,
                                         bool* keyringSilent = nullptr);

// nullopt when `stored` is not something ProtectSecret made here (e.g. a
// legacy plain value), was altered, its key is gone or its keyring does not
// answer in time.
std::optional<std::string> UnprotectSecret(std::string_view stored,
                                           bool* keyringSilent = nullptr);

// Removes what ProtectSecret keeps for `slot` outside the stored bytes (the
// Secret Service item). False only when a keyring that may hold it could
// not be asked (no answer in time, or an error). Nothing to do on Windows.
bool ForgetSecret(std::string_view slot, bool* keyringSilent = nullptr);

// Whether `stored` has the shape of something ProtectSecret makes, even
// when it no longer opens (key file or keyring item gone, another user's
// DPAPI blob). Such a value is a lost secret, not a legacy plain one.
[[nodiscard]] bool LooksProtected(std::string_view stored);

}  // namespace platform
