#pragma once
// The service's reading of a sign-in POST, strict on purpose so that a
// client fault shows: the request head (HTTP/1.1, the client's agent, the
// form content type, a time stamp as the last query), and the body's
// request text (Base64 line layout, GBK text, fields in their fixed order
// with a known version and locale). Any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace devservice {

inline constexpr std::string_view kClientAgent = "VolanClient";
inline constexpr std::string_view kFormType = "application/x-www-form-urlencoded";
inline constexpr std::string_view kClientVersion = "2.0.4.0706";
// How far the time stamp may be from the service's clock.
inline constexpr int64_t kStampSlackSeconds = 300;

struct SignInRequest {
  bool refresh = false;  // "loginLog=0": the main window's refresh
  // In the order received, decoded to UTF-8.
  std::vector<std::pair<std::string, std::string>> fields;
  std::string Field(std::string_view key) const;
};

// Empty when the head is what the client sends, else why not. `target` is
// the request target as received, `now` seconds since 1970.
std::string CheckSignInHead(std::string_view version, std::string_view agent,
                            std::string_view contentType, std::string_view target, int64_t now);

// The request of a whole form body, or why it cannot be read (`why`).
std::optional<SignInRequest> ReadSignInBody(std::string_view body, std::string& why);

// The fields of a GBK request text (sign-in or refresh), or why not.
std::optional<SignInRequest> ReadSignInText(std::string_view gbkText, std::string& why);

// GBK (code page 936) to UTF-8; nullopt for a byte sequence it does not hold.
std::optional<std::string> Cp936ToUtf8(std::string_view text);

}  // namespace devservice
