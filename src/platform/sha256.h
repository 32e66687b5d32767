#pragma once
// SHA-256 of a byte string, for checking downloaded update files.
// Linux: OpenSSL's libcrypto; Windows: BCrypt. Any thread.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The digest as 64 lower-case hex digits; nullopt when the OS refused.
std::optional<std::string> Sha256Hex(std::string_view bytes);

}  // namespace platform
