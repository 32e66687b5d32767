#pragma once
// The sign-in request: a key=value text, Base64, scrambled with a key the
// service shares. Pure functions, any thread; the *Body/Token helpers read
// the settings store and the current language (the sign-in worker reads
// them while the UI thread leaves them alone).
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

// The plain request text in the ANSI code page. Values go in as they are.
std::string SignInText(SignInKind kind, std::string_view name, std::string_view password,
                       std::string_view language, std::string_view source);

// Puts the reversed key's characters after each of the first key-length
// characters of `base64`, then spells every "=" as "LGLGL".
std::string ScrambleRequest(std::string_view base64, std::string_view key);

// Base64 of the text, scrambled with kScrambleKey.
std::string EncodeSignInText(const std::string& ansiText);

// The POST body of a sign-in or refresh for the current account.
std::string SignInBody(SignInKind kind);

// The scrambled "username=..;password=.." the main window appends to page
// URLs after "&p=".
std::string AccountToken();
