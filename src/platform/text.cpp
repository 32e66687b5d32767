/*
 * Converts text between UTF-8, UTF-16 and GBK. Broken UTF-8 is repaired with U+FFFD before
 * widening. UTF-16 is encoded by hand, so unpaired surrogates also become U+FFFD. GBK goes through
 * UTF-16 and the gbk helpers.
 */
#include "platform/text.h"

#include "platform/text_gbk.h"

#include <utf8cpp/utf8.h>

#include <iterator>

namespace platform {

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::string clean;
  utf8::replace_invalid(utf8.begin(), utf8.end(), std::back_inserter(clean));
  std::u16string out;
  utf8::utf8to16(clean.begin(), clean.end(), std::back_inserter(out));
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = utf16[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // lone surrogate
    }
    utf8::append(c, std::back_inserter(out));
  }
  return out;
}

std::optional<std::string> Utf8ToGbk(std::string_view utf8) {
  // Checked first, because Utf8ToUtf16 would quietly turn broken bytes into U+FFFD.
  if (!utf8::is_valid(utf8.begin(), utf8.end())) return std::nullopt;
  const std::u16string wide = Utf8ToUtf16(utf8);
  for (char16_t c : wide) {
    if (c >= 0xE000 && c <= 0xF8FF) return std::nullopt;
  }
  return gbk::FromUtf16(wide);
}

std::string GbkToUtf8(std::string_view bytes) { return Utf16ToUtf8(gbk::ToUtf16(bytes)); }

}  // namespace platform
