#pragma once
// The sign-in request: a key=value text in GBK, Base64, scrambled with a key
// the service shares. GBK on every system: it is what the service reads, and
// the bytes of a name must not depend on the machine that sends them.
//
// Threads: the pure functions run anywhere. CurrentAccountFields and
// AccountToken read the settings store and the language, so they run on the
// UI thread; a worker gets the finished body and never reads settings.
#include <optional>
#include <string>
#include <string_view>

inline constexpr char kScrambleKey[] = "corvine_k";
inline constexpr char kSignInBodyPrefix[] = "m=windows&a=login&p=";
inline constexpr char kClientVersion[] = "2.0.4.0706";

enum class SignInKind {
  SignIn,   // from the sign-in window
  Refresh,  // the main window's refresh, not recorded by the service
  Token,    // the web-page token
};

// The plain request text (UTF-8). Values go in as they are.
std::string SignInText(SignInKind kind, std::string_view name, std::string_view password,
                       std::string_view language, std::string_view source);

// Puts the reversed key's characters after each of the first key-length
// characters of `base64`, then spells every "=" as "LGLGL".
std::string ScrambleRequest(std::string_view base64, std::string_view key);

// Base64 of the bytes, scrambled with kScrambleKey.
std::string EncodeSignInText(const std::string& bytes);

// The text in GBK, Base64, scrambled; nullopt when the text holds a
// character GBK cannot write (it is refused, never sent as "?" or in
// another encoding).
std::optional<std::string> EncodeRequestText(std::string_view utf8Text);

// What a request is made of.
struct AccountFields {
  std::string name, password, language, source;
};

// UI thread: the current account (settings "username", "password",
// "source") and language code.
AccountFields CurrentAccountFields();

// The POST body of a sign-in or refresh; nullopt as for EncodeRequestText.
std::optional<std::string> SignInBody(SignInKind kind, const AccountFields& account);

// UI thread: the scrambled "username=..;password=.." the main window appends
// to page URLs after "&p="; nullopt as for EncodeRequestText.
std::optional<std::string> AccountToken();
