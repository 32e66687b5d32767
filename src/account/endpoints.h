#pragma once
// The service URLs: the [URL] section of config/version.ini (stored in a
// scrambled form) and the URL state shared by the update check and sign-in.
// Threads: filled on the UI thread at start-up (update check, sign-in window,
// main window); signInUrl changes only in the sign-in server check (on the
// sign-in worker, before the main window exists) and is read by the main
// window when it makes a refresh request.
#include <optional>
#include <string>
#include <string_view>

struct Endpoints {
  std::string siteUrl;
  std::string notifyUrl;
  std::string localLoginUrl, localLoginUrlStored;
  std::string remoteLoginUrl, remoteLoginUrlStored;
  std::string signInUrl = "127.0.0.10/login.php";
};

// The process-wide endpoint state; made on first use, never destroyed.
Endpoints& ServiceEndpoints();

// The built-in version file URL appended to the update check's list.
inline constexpr const char kFallbackVersionUrl[] = "127.0.0.10/version.ini";

// Stored form -> plain URL (ANSI code page bytes, pair decoding, decipher).
std::string DecodeUrlValue(std::string_view stored);
// Plain URL -> stored form; DecodeUrlValue(EncodeUrlValue(x)) == x.
std::string EncodeUrlValue(std::string_view plain);

// The presence test: a [URL] value counts only when the read gives a
// non-empty text that does not contain `marker`. Returns the stored text.
std::optional<std::string> ReadStoredUrl(const std::string& iniFile, std::string_view key,
                                         std::string_view marker, size_t bufferChars);

// ReadStoredUrl then DecodeUrlValue into `target`; an absent value leaves
// `target` as it was. Returns whether the value was present.
bool LoadUrlInto(const std::string& iniFile, std::string_view key, std::string_view marker,
                 size_t bufferChars, std::string& target);
