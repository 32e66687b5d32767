#pragma once
// The system's own code page 936 conversion, below Utf8ToGbk/GbkToUtf8.
// Internal to the text helpers; any thread.
#include <optional>
#include <string>
#include <string_view>

namespace platform::gbk {

// nullopt when a character has no GBK form.
std::optional<std::string> FromUtf16(std::u16string_view text);
// Bytes that are no GBK character become U+FFFD.
std::u16string ToUtf16(std::string_view bytes);

}  // namespace platform::gbk
