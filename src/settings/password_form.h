#pragma once
// The password's form in config.ini: Base64 of the bytes the platform's
// per-user protection made from it, never the plain text or plain Base64.
// Any thread (the store calls it at load and save).
#include <string>

class Base64;

// Stored text for `plain`; empty when it cannot be protected (the password
// is then simply not remembered). `slot` names where it is kept (settings
// file and key).
std::string SealPassword(const std::string& plain, const std::string& slot, const Base64& codec);

// The password from a stored text. A text that does not unprotect is taken
// as an old plain-Base64 password and decoded as such; `wasProtected` (when
// given) tells which of the two it was.
std::string UnsealPassword(const std::string& stored, const Base64& codec,
                           bool* wasProtected = nullptr);
