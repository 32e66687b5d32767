/*
 * Unit tests for the pieces the update program uses to read its work list. ProfileSectionToArray
 * splits comma-joined section text into name/value pairs, getProfileSection reads a whole INI
 * section from disk, and JoinUpdateUrl builds download URLs. Further tests check that
 * DecodeStoredUrl agrees with DecodeUrlValue and cover the file-name check, the language-code
 * check and SHA-256 digests. Every test is table-driven or compares against fixed expected values.
 */
#include <gtest/gtest.h>

#include <string>

#include "account/endpoints.h"
#include "platform/fs.h"
#include "platform/safe_path.h"
#include "platform/sha256.h"
#include "temp_dir.h"
#include "updater/profile_section.h"
#include "updater/url_value.h"

namespace {

// Text is split at "," and each piece at its first "="; a single piece without "=" turns the whole
// result into an empty optional, so a value containing "," cannot be read back.
TEST(WorkList, SectionTextToPairs) {
  struct Case {
    const char* text;
    bool null;
    ProfilePairs want;
  };
  const Case cases[] = {
      {"a\\b.dll=1.1,volan.exe=2.0.5", false, {{"a\\b.dll", "1.1"}, {"volan.exe", "2.0.5"}}},
      {"x=1=2", false, {{"x", "1=2"}}},
      {"", false, {}},
      {"x=", false, {{"x", ""}}},
      {"volan.exe", true, {}},
      {"a=1,bare", true, {}},
      {"a=1,", true, {}},  // the empty last piece has no "="
      {"a=1,2", true, {}},  // a value with "," splits into a piece without "="
  };
  for (const Case& c : cases) {
    auto got = ProfileSectionToArray(c.text);
    EXPECT_EQ(!got.has_value(), c.null) << c.text;
    if (got) {
      EXPECT_EQ(*got, c.want) << c.text;
    }
  }
}

TEST(WorkList, SectionIsReadWholeAndJoined) {
  TempDir dir;
  const std::string ini = dir.File("update.ini");
  // A missing file reads as empty text, not as an error.
  EXPECT_EQ(getProfileSection("FILES", ini), "");  // no file
  EXPECT_TRUE(platform::WriteFileBytes(ini, "[URL]\r\ndownloadURL=x\r\n[FILES]\r\na\\b.dll=1\r\n;note\r\nc=2\r\n"));
  // Other sections and lines starting with ";" are left out, and the remaining entries are joined
  // with ",".
  EXPECT_EQ(getProfileSection("FILES", ini), "a\\b.dll=1,c=2");
  EXPECT_EQ(getProfileSection("NONE", ini), "");
  std::string many = "[FILES]\r\n";
  // 3000 entries check that a long section is neither truncated nor split wrongly on the way to
  // pairs.
  for (int i = 0; i < 3000; ++i) many += "f" + std::to_string(i) + ".dll=1\r\n";
  EXPECT_TRUE(platform::WriteFileBytes(ini, many));
  auto pairs = ProfileSectionToArray(getProfileSection("FILES", ini));
  ASSERT_TRUE(pairs);
  EXPECT_EQ(pairs->size(), 3000u);
}

TEST(WorkList, BaseAndNameJoinWithOneSlash) {
  struct Case {
    const char *base, *name, *want;
  };
  const Case cases[] = {
      {"http://h/u", "a\\b.dll", "http://h/u/a/b.dll"},
      {"http://h/u/", "a\\b.dll", "http://h/u/a/b.dll"},
      {"http://h/u//", "\\x.dll", "http://h/u/x.dll"},
      {"http://h", "volan.exe", "http://h/volan.exe"},
  };
  for (const Case& c : cases) EXPECT_EQ(JoinUpdateUrl(c.base, c.name), c.want) << c.name;
}

// Stored URL values are written by EncodeUrlValue; DecodeStoredUrl must give the same text as
// DecodeUrlValue for encoded URLs, for an encoded URL with one extra character and for arbitrary
// text.
TEST(WorkList, TheProgramDecodesTheBaseAsTheClientDoes) {
  const std::string urls[] = {"", "http://127.0.0.1:8080/files", "https://例子.cn/下载/",
                              "127.0.0.10/x?y=1&z=\"2\""};
  for (const std::string& url : urls) {
    const std::string stored = EncodeUrlValue(url);
    EXPECT_EQ(DecodeStoredUrl(stored), DecodeUrlValue(stored)) << url;
    // The appended character makes the length odd; the result must equal the decoding of the text
    // without it.
    EXPECT_EQ(DecodeStoredUrl(stored + "Q"), DecodeUrlValue(stored)) << "odd length";
  }
  // Text that no encoder wrote decodes the same way too.
  const std::string odd[] = {"QmZx09Hello", "&z!~%e!2", "zzzzzzzzzzzz", "X"};
  for (const std::string& s : odd) EXPECT_EQ(DecodeStoredUrl(s), DecodeUrlValue(s)) << s;
}

// Names pass only when they are relative, use "\" or "/" between non-empty parts that are not "."
// or "..", avoid reserved device names with or without an extension, do not end in "." or a space,
// and hold no drive letter, ":", wildcard or control character; "..x.dll" and "cons\x" pass
// because only whole parts are compared.
TEST(UpdateNames, OnlyPlainNamesBelowTheFolderPass) {
  struct Case {
    const char* name;
    bool ok;
  };
  const Case cases[] = {
      {"volan.exe", true},     {"a\\b.dll", true},     {"a/b.dll", true},
      {"language\\chs.lng", true}, {"..x.dll", true},   {"cons\\x", true},      {"con.d\\x", false},
      {"", false},             {"..\\evil.dll", false}, {"a\\..\\..\\x", false},
      {"a/../x", false},       {".\\x", false},         {"\\abs.dll", false},
      {"/etc/passwd", false},  {"\\\\server\\share\\x", false}, {"C:\\x.dll", false},
      {"c:x.dll", false},      {"a\\\\b", false},       {"a\\", false},
      {"CON", false},          {"nul.txt", false},      {"a\\COM1\\x", false},
      {"lpt9.dll", false},     {"aux", false},          {"x.dll.", false},
      {"x.dll ", false},       {"a|b", false},          {"a*b", false},
      {"a\x01" "b", false},    {"file:stream", false},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::IsSafeRelativePath(c.name), c.ok) << c.name;
  // 241 characters is over the length the check accepts.
  EXPECT_FALSE(platform::IsSafeRelativePath(std::string(241, 'x')));
}

TEST(UpdateNames, LanguageArgument) {
  for (const char* code : {"eng", "chs", "cht"}) EXPECT_TRUE(IsKnownLanguageCode(code));
  // Only the exact lowercase codes pass; a different case, a trailing space or path text is
  // rejected.
  for (const char* code : {"", "ENG", "de", "eng ", "../x"}) EXPECT_FALSE(IsKnownLanguageCode(code));
}

// Known digests of the empty string, "abc" and a million 'a's cover short input and input spanning
// many blocks.
TEST(Digest, Sha256KnownValues) {
  EXPECT_EQ(platform::Sha256Hex(""),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(platform::Sha256Hex("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(platform::Sha256Hex(std::string(1000000, 'a')),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

}  // namespace
