#pragma once
// Windows-only helpers for the "W" API: UTF-8 <-> wchar_t (UTF-16).
// Included only by *_win.cpp files. Any thread.
#include <string>
#include <string_view>

#include "platform/text.h"

namespace platform::win {

inline std::wstring Widen(std::string_view utf8) {
  std::u16string s = Utf8ToUtf16(utf8);
  return std::wstring(s.begin(), s.end());
}

inline std::string Narrow(std::wstring_view wide) {
  return Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

}  // namespace platform::win
