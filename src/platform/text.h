#pragma once
// Text conversions at the edge of the program. Inside, text is UTF-8 in
// std::string; the OS edge wants UTF-16 (Windows "W" calls) or the system's
// ANSI code page (settings file, version-file values, request texts).
// Any thread may call these.
#include <string>
#include <string_view>

namespace platform {

// Invalid input is never an error: broken sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// The system's ANSI code page (CP936 on a Chinese Windows). On Linux the
// code page is UTF-8, so these pass the bytes through unchanged.
std::string AnsiToUtf8(std::string_view ansi);
std::string Utf8ToAnsi(std::string_view utf8);

}  // namespace platform
