/*
 * Builds the sign-in texts. SignInText writes the key=value text, and EncodeRequestText converts
 * it to GBK, then applies Base64 and ScrambleRequest. SignInBody adds the form prefix, and
 * CurrentAccountFields supplies the values from the settings and the language.
 */
#include "account/sign_in_request.h"

#include <algorithm>

#include "platform/text.h"
#include "settings/setting_store.h"
#include "shell/base64.h"
#include "shell/language.h"

std::string SignInText(SignInKind kind, std::string_view name, std::string_view password,
                       std::string_view language, std::string_view source) {
  std::string text = "username=";
  text += name;
  text += ";password=";
  text += password;
  // Refresh leaves out version and source and adds loginLog=0. Token keeps only
  // "username=..;password=..".
  switch (kind) {
    case SignInKind::SignIn:
      text += ";version=";
      text += kClientVersion;
      text += ";locale=";
      text += language;
      text += ";source=";
      text += source;
      break;
    case SignInKind::Refresh:
      text += ";loginLog=0;locale=";
      text += language;
      break;
    case SignInKind::Token:
      break;
  }
  return text;
}

std::string ScrambleRequest(std::string_view base64, std::string_view key) {
  std::string reversed(key.rbegin(), key.rend());
  std::string mixed;
  mixed.reserve(base64.size() + reversed.size());
  // Interleaving stops at the shorter input. For example, Base64 "QUJD" with key "xy" (reversed
  // "yx") gives "QyUxJD". Key characters beyond the Base64 length are dropped.
  size_t k = std::min(reversed.size(), base64.size());
  for (size_t i = 0; i < k; ++i) {
    mixed += base64[i];
    mixed += reversed[i];
  }
  mixed.append(base64.substr(k));
  std::string out;
  out.reserve(mixed.size() + 8);
  // The respelling happens after mixing, so an "=" that came from the key is respelled too.
  for (char c : mixed) {
    if (c == '=') {
      out += "LGLGL";
    } else {
      out += c;
    }
  }
  return out;
}

std::string EncodeSignInText(const std::string& bytes) {
  Base64 codec;
  return ScrambleRequest(codec.Encode(bytes), kScrambleKey);
}

std::optional<std::string> EncodeRequestText(std::string_view utf8Text) {
  // A text that GBK cannot represent yields nullopt here and in every caller, never a lossy
  // request.
  std::optional<std::string> gbk = platform::Utf8ToGbk(utf8Text);
  if (!gbk) return std::nullopt;
  return EncodeSignInText(*gbk);
}

AccountFields CurrentAccountFields() {
  SettingStore& s = Settings();
  return {s.Username(), s.Password(), CurrentLanguage(), s.Source()};
}

std::optional<std::string> SignInBody(SignInKind kind, const AccountFields& a) {
  std::optional<std::string> p =
      EncodeRequestText(SignInText(kind, a.name, a.password, a.language, a.source));
  if (!p) return std::nullopt;
  return kSignInBodyPrefix + *p;
}

std::optional<std::string> AccountToken() {
  const AccountFields a = CurrentAccountFields();
  return EncodeRequestText(SignInText(SignInKind::Token, a.name, a.password, {}, {}));
}
