// Conversions at the OS edge: UTF-8 <-> UTF-16 both ways with broken input
// replaced, not dropped or crashed on; the ANSI pair round-trips what the
// code page can hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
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

// The sign-in request is GBK on every system, byte for byte what Windows'
// code page 936 makes of it.
TEST(Gbk, Cases) {
  struct Case {
    const char* name;
    std::string utf8;
    std::optional<std::string> gbk;  // nullopt: refused
  };
  const std::vector<Case> cases = {
      {"empty", "", std::string()},
      {"ascii", "username=al;password=p", std::string("username=al;password=p")},
      {"zhang san", "\xE5\xBC\xA0\xE4\xB8\x89", std::string("\xD5\xC5\xC8\xFD")},
      {"euro is one byte in 936", "\xE2\x82\xAC", std::string("\x80")},
      {"middle dot and em dash", "\xC2\xB7\xE2\x80\x94", std::string("\xA1\xA4\xA1\xAA")},
      {"traditional", "\xE8\x87\xBA", std::string("\xC5\x5F")},
      {"nul kept", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"hangul has no GBK form", "\xEA\xB9\x80", std::nullopt},
      {"emoji", "a\xF0\x9F\x98\x80", std::nullopt},
      {"private use", "\xEE\x80\x80", std::nullopt},
      {"broken utf-8", "a\xFF", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::Utf8ToGbk(c.utf8), c.gbk);
    if (c.gbk) {
      EXPECT_EQ(platform::GbkToUtf8(*c.gbk), c.utf8);
    }
  }
}

TEST(Gbk, BrokenBytesBecomeReplacementCharacters) {
  const std::string r = "\xEF\xBF\xBD";
  EXPECT_EQ(platform::GbkToUtf8("a\xFF" "b"), "a" + r + "b");
  EXPECT_EQ(platform::GbkToUtf8("\xD5"), r);              // cut short
  EXPECT_EQ(platform::GbkToUtf8("\xD5 x"), r + " x");     // no trail byte
  EXPECT_EQ(platform::GbkToUtf8("\xD5\xC5\xC8"), "\xE5\xBC\xA0" + r);
}

// A digest of the whole Basic Multilingual Plane: every character's GBK
// bytes or its refusal. The same constant holds on Linux (iconv) and on
// Windows (code page 936), so both send the same bytes for any name.
TEST(Gbk, SameTableOnEverySystem) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](unsigned char b) {
    h ^= b;
    h *= 1099511628211ull;
  };
  size_t written = 0;
  for (char32_t cp = 1; cp < 0x10000; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const std::string utf8 = platform::Utf16ToUtf8(std::u16string(1, static_cast<char16_t>(cp)));
    const std::optional<std::string> gbk = platform::Utf8ToGbk(utf8);
    mix(gbk ? static_cast<unsigned char>(gbk->size()) : 0xFF);
    if (gbk) {
      ++written;
      for (char b : *gbk) mix(static_cast<unsigned char>(b));
    }
  }
  EXPECT_EQ(written, 21919u);
  EXPECT_EQ(h, 18038829814633070261ull);
}
