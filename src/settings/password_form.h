#pragma once
// The password's form in config.ini: Base64 of the bytes the platform's
// per-user protection made from it, never the plain text or plain Base64.
// Any thread (the store calls it at load and save).
#include <string>

class Base64;

// Stored text for `plain`; empty when it cannot be protected (the password
// is then simply not remembered). `slot` names where it is kept (settings
// file and key). `keyringSilent`: see platform::ProtectSecret.
std::string SealPassword(const std::string& plain, const std::string& slot, const Base64& codec,
                         bool* keyringSilent = nullptr);

// What a stored text turned out to be.
enum class StoredForm {
  Empty,
  Opened,    // protected, and opened here
  Unopened,  // protected, but it does not open here (another user's, key or
             // keyring out of reach): keep it as it is
  Legacy,    // an old plain-Base64 password
};

// The password from a stored text ("" unless Opened or Legacy). A text that
// does not unprotect and has no protected shape is taken as an old
// plain-Base64 password and decoded as such.
std::string UnsealPassword(const std::string& stored, const Base64& codec,
                           StoredForm* form = nullptr, bool* keyringSilent = nullptr);
