/*
 * Checks ParseFilesSection, which turns a buffer of zero-separated name=value entries into the
 * VersionFiles map. Each entry is split at its first "=", entries without "=" or with an empty
 * name are dropped, and a double zero or the end of the buffer stops reading. A later duplicate
 * name replaces the earlier one, and each entry is cut to 1023 UTF-16 units before it is split.
 */
#include <gtest/gtest.h>

#include <string>

#include "update_check/update_list.h"

namespace {

using namespace std::string_literals;

TEST(FilesSection, ReadsEntriesAsTheProfileCallHandsThemOver) {
  struct Case {
    const char* what;
    std::string buffer;
    VersionFiles want;
  };
  // With 1100 name characters, the cut to 1023 keeps only name characters, so the entry has no "="
  // left and is skipped.
  const std::string longName(1100, 'n');
  const Case cases[] = {
      {"two entries", "volan.exe=2.0\0a\\b.dll=1.1\0\0"s, {{"a\\b.dll", "1.1"}, {"volan.exe", "2.0"}}},
      {"cut at the first =", "x.dll=1=2\0\0"s, {{"x.dll", "1=2"}}},
      {"empty value kept", "x.dll=\0\0"s, {{"x.dll", ""}}},
      {"no = skipped", "bare\0y.dll=3\0\0"s, {{"y.dll", "3"}}},
      {"empty name skipped", "=3\0\0"s, {}},
      {"double zero ends it", "a=1\0\0b=2\0\0"s, {{"a", "1"}}},
      {"no final zeros", "a=1\0b=2"s, {{"a", "1"}, {"b", "2"}}},
      {"empty", ""s, {}},
      {"names are case-sensitive", "A=1\0a=2\0\0"s, {{"A", "1"}, {"a", "2"}}},
      {"later wins", "a=1\0a=2\0\0"s, {{"a", "2"}}},
      // 1023 characters survive: the name, "=" and part of the version.
      {"cut to 1023", std::string(1000, 'n') + "=" + std::string(100, 'v') + "\0\0"s,
       {{std::string(1000, 'n'), std::string(22, 'v')}}},
      {"cut removes the =", longName + "=1\0\0"s, {}},
  };
  for (const Case& c : cases) {
    VersionFiles got;
    ParseFilesSection(c.buffer, got);
    EXPECT_EQ(got, c.want) << c.what;
  }
}

TEST(FilesSection, LongChineseEntriesAreCutByCharactersNotBytes) {
  // 1023 UTF-16 units: "=" then Chinese characters of 3 UTF-8 bytes each.
  std::string entry = "k=";
  for (int i = 0; i < 1100; ++i) entry += "版";
  VersionFiles got;
  ParseFilesSection(entry + "\0\0"s, got);
  ASSERT_EQ(got.count("k"), 1u);
  // The cut keeps "k", "=" and 1021 characters of three UTF-8 bytes each, so the value has 3063
  // bytes; a cut counted in bytes would give a different size.
  EXPECT_EQ(got["k"].size(), 1021u * 3);
}

TEST(FilesSection, SectionBufferRoundTrips) {
  VersionFiles got;
  ParseFilesSection(SectionBuffer({"a=1", "b\\c=2"}), got);
  EXPECT_EQ(got, (VersionFiles{{"a", "1"}, {"b\\c", "2"}}));
}

}  // namespace
