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
  return platform::Utf8ToAnsi(text);
}

std::string ScrambleRequest(std::string_view base64, std::string_view key) {
  std::string reversed(key.rbegin(), key.rend());
  std::string mixed;
  mixed.reserve(base64.size() + reversed.size());
  size_t k = std::min(reversed.size(), base64.size());
  for (size_t i = 0; i < k; ++i) {
    mixed += base64[i];
    mixed += reversed[i];
  }
  mixed.append(base64.substr(k));
  std::string out;
  out.reserve(mixed.size() + 8);
  for (char c : mixed) {
    if (c == '=') {
      out += "LGLGL";
    } else {
      out += c;
    }
  }
  return out;
}

std::string EncodeSignInText(const std::string& ansiText) {
  Base64 codec;
  return ScrambleRequest(codec.Encode(ansiText), kScrambleKey);
}

std::string SignInBody(SignInKind kind) {
  SettingStore& s = Settings();
  std::string text = SignInText(kind, s.Username(), s.Password(), CurrentLanguage(), s.Source());
  return kSignInBodyPrefix + EncodeSignInText(text);
}

std::string AccountToken() {
  SettingStore& s = Settings();
  return EncodeSignInText(SignInText(SignInKind::Token, s.Username(), s.Password(), {}, {}));
}
