// Conversions at the OS edge: UTF-8 <-> UTF-16 both ways with broken input
// replaced, not dropped or crashed on; the ANSI pair round-trips what the
// code page can hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"

namespace {

TEST(Text, Utf8AndUtf16) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  const std::vector<Case> cases = {
      {"", u""},
      {"abc", u"abc"},
      {"\xE4\xB8\xAD\xE6\x96\x87", u"\u4E2D\u6587"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(platform::Utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
  }
}

TEST(Text, BrokenInputBecomesReplacementCharacters) {
  EXPECT_EQ(platform::Utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
  EXPECT_EQ(platform::Utf8ToUtf16("\xE4\xB8"), u"\uFFFD");  // cut short
  EXPECT_EQ(platform::Utf16ToUtf8(std::u16string(u"a") + char16_t(0xD800) + u"b"),
            "a\xEF\xBF\xBD" "b");  // lone high surrogate
  EXPECT_EQ(platform::Utf16ToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

TEST(Text, AnsiRoundTripsWhatTheCodePageHolds) {
  // ASCII and e-acute exist in UTF-8 (Linux), 1252 (wine) and 936 (Chinese
  // Windows) alike.
  for (std::string s : {std::string(), std::string("config.ini"), std::string("caf\xC3\xA9")}) {
    EXPECT_EQ(platform::AnsiToUtf8(platform::Utf8ToAnsi(s)), s) << s;
  }
}

}  // namespace
