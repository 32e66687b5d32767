#include <gtest/gtest.h>

#include <string>

#include "shell/base64.h"

namespace {

std::string Bytes(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>(i * 7 + 1);
  return s;
}

TEST(Base64, EncodesWithLineBreaksAfterNineteenGroups) {
  const Base64 b64;
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"", ""},
      {std::string(1, '\0'), "AA=="},
      {"M", "TQ=="},
      {"Ma", "TWE="},
      {"Man", "TWFu"},
      {"any carnal pleas", "YW55IGNhcm5hbCBwbGVhcw=="},
  };
  for (const Case& c : cases) EXPECT_EQ(b64.Encode(c.in), c.out) << c.out;

  // 57 bytes fill exactly one line: 76 characters, then CR LF.
  const std::string line = b64.Encode(Bytes(57));
  ASSERT_EQ(line.size(), 78u);
  EXPECT_EQ(line.substr(76), "\r\n");
  EXPECT_EQ(line.find('\r'), 76u);
  EXPECT_EQ(line.find('='), std::string::npos);

  // 58 bytes: the full line, CR LF, then a padded group without a break.
  const std::string more = b64.Encode(Bytes(58));
  ASSERT_EQ(more.size(), 82u);
  EXPECT_EQ(more.substr(0, 78), line);
  EXPECT_EQ(more.substr(80), "==");

  // 114 bytes: two full lines, each with its break.
  const std::string two = b64.Encode(Bytes(114));
  ASSERT_EQ(two.size(), 156u);
  EXPECT_EQ(two.substr(76, 2), "\r\n");
  EXPECT_EQ(two.substr(154), "\r\n");
}

TEST(Base64, DecodesLeniently) {
  const Base64 b64;
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"", ""},
      {"TWFu", "Man"},
      {"TWE=", "Ma"},
      {"TQ==", "M"},
      {"AA==", std::string(1, '\0')},
      {"\r\nTWFu\r\n", "Man"},
      {"\n\rTQ==", "M"},
      // Characters with the high bit set decode like their 7-bit form.
      {"\xD4\xD7\xC6\xF5", "Man"},
      // A short last group reads as padded, never past the end.
      {"TWE", "Ma"},
      {"TQ", "M"},
  };
  for (const Case& c : cases) EXPECT_EQ(b64.Decode(c.in), c.out) << c.in;
}

TEST(Base64, RoundTripsWithAndWithoutLineBreaks) {
  const Base64 b64;
  for (size_t n : {0u, 1u, 2u, 3u, 56u, 57u, 58u, 113u, 114u, 115u, 1000u}) {
    const std::string data = Bytes(n);
    const std::string text = b64.Encode(data);
    EXPECT_EQ(b64.Decode(text), data) << n;
    std::string flat;
    for (char c : text) {
      if (c != '\r' && c != '\n') flat += c;
    }
    EXPECT_EQ(b64.Decode(flat), data) << n;
  }
}

TEST(Base64, GarbageNeverCrashes) {
  const Base64 b64;
  // Outside the alphabet each character counts as 255; the result is
  // garbage of the usual length.
  EXPECT_EQ(b64.Decode("!!!!").size(), 3u);
  EXPECT_EQ(b64.Decode("====").size(), 1u);
  EXPECT_EQ(b64.Decode("A").size(), 1u);
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  EXPECT_LE(b64.Decode(all).size(), 256u);
  EXPECT_TRUE(b64.Decode(nullptr, 5).empty());
}

}  // namespace
