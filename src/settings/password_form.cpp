#include "settings/password_form.h"

#include <optional>

#include "platform/secret_protect.h"
#include "platform/text.h"
#include "shell/base64.h"

namespace {
std::string WithoutLineBreaks(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c != '\r' && c != '\n') out += c;
  }
  return out;
}
}  // namespace

std::string SealPassword(const std::string& plain, const std::string& slot, const Base64& codec,
                         bool* keyringSilent) {
  if (keyringSilent) *keyringSilent = false;
  if (plain.empty()) return {};
  std::optional<std::string> sealed = platform::ProtectSecret(plain, slot, keyringSilent);
  if (!sealed) return {};
  // The encoder breaks lines every 76 characters; an INI value is one line.
  return WithoutLineBreaks(codec.Encode(*sealed));
}

std::string UnsealPassword(const std::string& stored, const Base64& codec, StoredForm* form,
                           bool* keyringSilent) {
  StoredForm ignored;
  if (!form) form = &ignored;
  *form = StoredForm::Empty;
  if (keyringSilent) *keyringSilent = false;
  const std::string raw = codec.Decode(stored);
  if (raw.empty()) return {};
  if (std::optional<std::string> plain = platform::UnprotectSecret(raw, keyringSilent)) {
    *form = StoredForm::Opened;
    return *plain;
  }
  // Protected, but it does not open here: reading the blob as legacy text
  // would only make up a wrong password.
  if (platform::LooksProtected(raw)) {
    *form = StoredForm::Unopened;
    return {};
  }
  // Old plain Base64: the bytes are the password in the system code page,
  // read as a terminated text.
  *form = StoredForm::Legacy;
  return platform::AnsiToUtf8(raw.substr(0, raw.find('\0')));
}
