/*
 * Tests the stored form of service URLs. It decodes values made elsewhere and checks that encoding
 * round-trips and yields only letters and digits. It also checks how a stored URL is read from the
 * [URL] section of an INI file, where a marker value means absent, and the endpoint state the
 * program starts with.
 */
#include <gtest/gtest.h>

#include <string>

#include "account/endpoints.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "temp_dir.h"

namespace {

TEST(UrlValue, DecodesValuesWrittenByOtherTools) {
  // Stored forms made by an independent encoder with a different choice of
  // character pairs: only the decoding rule and its three constants matter.
  struct Case {
    std::string stored, plain;
  };
  const Case cases[] = {
      {"", ""},
      {"&z!~%e!2!`#n!Y(F%h!O(b%o!}!J(D%u!P(G!&!<$h!C!?#Q!7#f&t%k!I!$%r",
       "http://127.0.0.1:8080/login.php"},
      // A stored value of odd length loses its last character.
      {"&z!~%e!2!`#n!Y(F%h!O(b%o!}!J(D%u!P(G!&!<$h!C!?#Q!7#f&t%k!I!$%rX",
       "http://127.0.0.1:8080/login.php"},
      {"X", ""},
      // Garbage decodes to garbage bytes; it is not checked.
      {"QmZx09Hello", platform::AnsiToUtf8("\x80\xae\xc0\x41\x8e")},
  };
  // Streaming the stored text names the failing case in the test output.
  for (const Case& c : cases) EXPECT_EQ(DecodeUrlValue(c.stored), c.plain) << c.stored;
}

TEST(UrlValue, ChineseTextRoundTripsWhereTheCodePageHasIt) {
  const std::string plain = "https://例子.cn/登录";
  // The Chinese text survives conversion to the system code page and back only where that code
  // page has those characters, so other systems skip.
  if (platform::AnsiToUtf8(platform::Utf8ToAnsi(plain)) != plain) {
    GTEST_SKIP() << "the system code page has no Chinese characters";
  }
  EXPECT_EQ(DecodeUrlValue(EncodeUrlValue(plain)), plain);
  if (platform::DirSeparator() == '/') {
    // UTF-8 is the code page here: the independent encoder's form decodes.
    EXPECT_EQ(DecodeUrlValue("&z!~%e!2#Y!.%j#F$q!X!y(D$l#W#F&m!w#e%f!@#t&h$|#R"), plain);
  }
}

TEST(UrlValue, EncodeIsTheInverseAndStaysIniSafe) {
  const std::string urls[] = {
      "", "127.0.0.10/version.ini", "http://127.0.0.1:8080/login.php",
      "https://host.example/pay?x=1&y=\"a b\";c", std::string(1500, 'u')};
  for (const std::string& url : urls) {
    const std::string stored = EncodeUrlValue(url);
    // Each plain byte becomes exactly two stored characters, so the 1500-character URL is stored
    // as 3000.
    EXPECT_EQ(stored.size(), url.size() * 2);
    // Only ASCII letters and digits are allowed, so quotes, '=', ';', '&' and spaces in the URL
    // cannot reach the INI line.
    for (char c : stored) {
      ASSERT_TRUE((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
          << "stored form of " << url << " holds '" << c << "'";
    }
    EXPECT_EQ(DecodeUrlValue(stored), url);
  }
  // Every byte value has a pair: all 255 non-zero bytes round trip.
  std::string bytes;
  for (int i = 1; i < 256; ++i) bytes += static_cast<char>(i);
  // The all-bytes round trip is asserted only where the bytes pass through UTF-8 unchanged and on
  // '/' systems.
  if (platform::Utf8ToAnsi(platform::AnsiToUtf8(bytes)) == bytes &&
      platform::DirSeparator() == '/') {
    EXPECT_EQ(DecodeUrlValue(EncodeUrlValue(bytes)), bytes);
  }
}

TEST(UrlValue, PresenceTestOfTheUrlSection) {
  TempDir dir;
  const std::string ini = dir.File("version.ini");
  const std::string site = EncodeUrlValue("http://127.0.0.1/site");
  // The file is written as UTF-16LE with CRLF lines. Besides a real value, it holds an empty
  // value, a value with the marker inside it, and a value equal to the marker.
  ASSERT_TRUE(platform::WriteFileBytes(
      ini, Utf16LeFileBytes("[URL]\r\nsite=" + site + "\r\nempty=\r\nmarked=abcsite未知def\r\nnotfoundkey=notfound\r\n")));
  struct Case {
    std::string file, key, marker;
    bool present;
  };
  // Key lookup ignores case. An empty value, a value that contains the marker, a missing key and a
  // missing file each count as absent.
  const Case cases[] = {
      {ini, "site", "site未知", true},
      {ini, "SITE", "site未知", true},
      {ini, "empty", "notfound", false},
      {ini, "marked", "site未知", false},
      {ini, "notfoundkey", "notfound", false},
      {ini, "missing", "notfound", false},
      {dir.File("none.ini"), "site", "site未知", false},
  };
  for (const Case& c : cases) {
    std::optional<std::string> got = ReadStoredUrl(c.file, c.key, c.marker, 2048);
    EXPECT_EQ(got.has_value(), c.present) << c.key;
    if (got) {
      // The reader returns the stored (encoded) text, not the decoded URL.
      EXPECT_EQ(*got, site);
    }
  }

  std::string target = "kept";
  // On absence LoadUrlInto returns false and leaves the target untouched. On success it writes the
  // decoded URL.
  EXPECT_FALSE(LoadUrlInto(ini, "empty", "notfound", 2048, target));
  EXPECT_EQ(target, "kept");
  EXPECT_TRUE(LoadUrlInto(ini, "site", "site未知", 2048, target));
  EXPECT_EQ(target, "http://127.0.0.1/site");
}

// Checks the endpoint values before any sign-in: the sign-in URL default, the fallback version
// URL, and empty site and notify URLs.
TEST(UrlValue, EndpointStateStartsAtLoopback) {
  const Endpoints& e = ServiceEndpoints();
  EXPECT_EQ(e.signInUrl, "127.0.0.10/login.php");
  EXPECT_STREQ(kFallbackVersionUrl, "127.0.0.10/version.ini");
  EXPECT_TRUE(e.siteUrl.empty());
  EXPECT_TRUE(e.notifyUrl.empty());
}

}  // namespace
