#pragma once
// Splits an http/https URL the way WinHttpCrackUrl does, for the back ends
// that have no such call. Any thread.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/http_transport.h"

namespace platform {

// Returns 0 and fills `out`, or a WinHTTP error number: 12006 for a scheme
// other than http/https, 12005 for a malformed URL (no host, bad port),
// 122 when the host or the path does not fit its buffer (chars including
// the terminator).
[[nodiscard]] uint32_t SplitHttpUrl(const std::string& url, size_t hostChars, size_t pathChars,
                      CrackedUrl& out);

}  // namespace platform
