#pragma once
// Text conversions at the edge of the program. Inside, text is UTF-8 in
// std::string; the OS edge wants UTF-16 (Windows "W" calls) or the system's
// ANSI code page (settings file, version-file values, request texts).
// Any thread may call these.
#include <optional>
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

// GBK as Windows writes it (code page 936), the same on every system: the
// form the service reads sign-in requests in. nullopt when `utf8` is broken
// or holds a character GBK cannot write; a private-use character counts as
// such, since its GBK bytes depend on the machine's own character table.
std::optional<std::string> Utf8ToGbk(std::string_view utf8);
// Bytes that are no GBK character become U+FFFD.
std::string GbkToUtf8(std::string_view gbk);

}  // namespace platform
