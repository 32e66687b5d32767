/*
 * Tests ZipReader against archives made by the builder. It covers stored, deflated and empty
 * entries, the name lookup rules, and refusal of every truncated prefix. A table of single-field
 * damages must each fail at Open or at Read, with a message naming the problem. Damage offsets
 * count from the record positions Build stores in Archive, and a last test pins Crc32 to standard
 * check values.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ui/skin/zip_reader.h"
#include "zip_builder.h"

namespace {

using testzip::Archive;
using testzip::File;

// Text of exactly n bytes, built from numbered layout lines, so that it compresses without being
// one repeated string.
std::string Text(size_t n) {
  std::string s;
  for (size_t i = 0; s.size() < n; ++i) s += "<Window size=\"" + std::to_string(i) + "\"/>\n";
  s.resize(n);
  return s;
}

// Binary bytes with an embedded NUL, stored as they are.
constexpr char kRaw[] = "\x89PNG\r\n\x1a\n raw bytes\0 stored";
// sizeof also counts the NUL the literal adds at its end, so one is subtracted; the embedded NUL
// stays in.
constexpr uint32_t kRawSize = sizeof kRaw - 1;

// Built once and shared. The order matters because the damage cases pick entries by index: 0
// deflated, 1 stored, 2 empty, 3 deflated.
const std::vector<File>& Files() {
  static const std::vector<File> files = {
      {"ok.xml", Text(3000), true},
      {"images/btn.png", std::string(kRaw, kRawSize), false},
      {"empty.txt", "", false},
      {"Images/Close.PNG", Text(200), true},
  };
  return files;
}

TEST(ZipReader, ReadsStoredDeflatedAndEmptyEntries) {
  // A trailing archive comment must not stop the reader from finding the end record.
  Archive a = testzip::Build(Files(), "archive comment");
  ui::ZipReader zip;
  std::string error;
  ASSERT_TRUE(zip.Open(a.bytes, &error)) << error;
  ASSERT_EQ(zip.Entries().size(), Files().size());
  for (const File& f : Files()) {
    auto got = zip.Read(f.name, &error);
    ASSERT_TRUE(got) << f.name << ": " << error;
    EXPECT_EQ(*got, f.data) << f.name;
  }
}

TEST(ZipReader, LookupFoldsCaseAndBackslashButPrefersExactName) {
  Archive a = testzip::Build({{"a.xml", "lower", false}, {"A.xml", "upper", false},
                              {"images/Close.png", "img", false}});
  ui::ZipReader zip;
  ASSERT_TRUE(zip.Open(a.bytes, nullptr));
  std::string error;
  // Exact names choose between entries that differ only in case. A name with other case and a
  // backslash falls back to the folded match.
  EXPECT_EQ(zip.Read("A.xml", &error).value_or("?"), "upper");
  EXPECT_EQ(zip.Read("a.xml", &error).value_or("?"), "lower");
  EXPECT_EQ(zip.Read("IMAGES\\close.PNG", &error).value_or("?"), "img");
  EXPECT_FALSE(zip.Read("menu.xml", &error));
  EXPECT_NE(error.find("menu.xml"), std::string::npos);
}

TEST(ZipReader, EveryTruncationIsRefused) {
  Archive a = testzip::Build(Files());
  // Every prefix shorter than the whole archive, starting from empty, must fail, report an error
  // and leave no entries.
  for (size_t n = 0; n < a.bytes.size(); ++n) {
    ui::ZipReader zip;
    std::string error;
    EXPECT_FALSE(zip.Open(a.bytes.substr(0, n), &error)) << "prefix " << n;
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(zip.Entries().empty());
  }
}

// One damaged field each; the archive must be refused at Open or the entry
// at Read, with a message naming the problem, never wrong bytes.
struct Damage {
  const char* what;
  std::function<void(Archive&)> apply;
  bool openFails;
  const char* message;
};

// Fields are reached from a.end, a.central[i] and a.local[i], laid out as Build writes them. For
// example, central + 42 is the local header offset. Data begins at local + 30 + name length: 36
// for ok.xml and 44 for images/btn.png.
TEST(ZipReader, DamagedArchivesGiveClearErrors) {
  // Entry 0 is deflated, entry 1 stored.
  const std::vector<Damage> cases = {
      {"directory offset past the end", [](Archive& a) { testzip::Put32(a.bytes, a.end + 16, 0x7FFFFFF0); },
       true, "central directory outside"},
      {"more entries than written",
       [](Archive& a) {
         // Offsets 8 and 10 in the end record are the entry counts on this disk and in total.
         testzip::Put16(a.bytes, a.end + 8, 9);
         testzip::Put16(a.bytes, a.end + 10, 9);
       },
       true, "damaged"},
      {"zip64 marker", [](Archive& a) { testzip::Put32(a.bytes, a.end + 12, 0xFFFFFFFF); }, true,
       "zip64"},
      {"split archive", [](Archive& a) { testzip::Put16(a.bytes, a.end + 4, 1); }, true, "split"},
      {"comment length too long", [](Archive& a) { testzip::Put16(a.bytes, a.end + 20, 5); }, true,
       "end-of-directory"},
      {"name runs past the directory",
       [](Archive& a) { testzip::Put16(a.bytes, a.central[3] + 28, 0xFFFF); }, true, "runs past"},
      {"central signature", [](Archive& a) { a.bytes[a.central[1]] = 'X'; }, true, "damaged"},
      {"wrong CRC", [](Archive& a) { testzip::Put32(a.bytes, a.central[1] + 16, 1234); }, false,
       "CRC"},
      {"flipped deflate data", [](Archive& a) { a.bytes[a.local[0] + 30 + 6 + 20] ^= 0x55; }, false,
       ""},
      {"stored data flipped", [](Archive& a) { a.bytes[a.local[1] + 30 + 14 + 3] ^= 1; }, false,
       "CRC"},
      {"unknown method", [](Archive& a) { testzip::Put16(a.bytes, a.central[0] + 10, 12); }, false,
       "method 12"},
      {"encrypted", [](Archive& a) { testzip::Put16(a.bytes, a.central[0] + 8, 1); }, false,
       "encrypted"},
      {"local header offset past the end",
       [](Archive& a) { testzip::Put32(a.bytes, a.central[0] + 42, 0xFFFFFFF0); }, false,
       "local header"},
      {"local header points into directory",
       [](Archive& a) { testzip::Put32(a.bytes, a.central[0] + 42, static_cast<uint32_t>(a.central[0])); },
       false, "local header"},
      {"compressed size past the end",
       [](Archive& a) { testzip::Put32(a.bytes, a.central[0] + 20, 0x00FFFFFF); }, false, "past"},
      {"size smaller than the stream",
       [](Archive& a) { testzip::Put32(a.bytes, a.central[0] + 24, 100); }, false, "inflate"},
      {"size larger than the stream",
       [](Archive& a) { testzip::Put32(a.bytes, a.central[0] + 24, 5000); }, false, "short"},
      {"size beyond the limit",
       [](Archive& a) { testzip::Put32(a.bytes, a.central[0] + 24, 0x7FFFFFFF); }, false,
       "too large"},
      {"stored sizes differ",
       [](Archive& a) { testzip::Put32(a.bytes, a.central[1] + 24, kRawSize - 1); },
       false, "differing"},
      {"local name length past the end",
       [](Archive& a) { testzip::Put16(a.bytes, a.local[2] + 26, 0xFFFF); }, false, "past"},
  };
  for (const Damage& c : cases) {
    // Each case damages a freshly built archive, so one case's damage never affects another.
    Archive a = testzip::Build(Files());
    c.apply(a);
    ui::ZipReader zip;
    std::string error;
    const bool opened = zip.Open(a.bytes, &error);
    if (c.openFails) {
      EXPECT_FALSE(opened) << c.what;
      EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
      continue;
    }
    ASSERT_TRUE(opened) << c.what << ": " << error;
    bool refused = false;
    for (size_t i = 0; i < Files().size(); ++i) {
      // Every entry is read: undamaged ones must still give exact bytes, and at least one entry
      // must be refused.
      auto got = zip.Read(zip.Entries()[i], &error);
      if (!got) {
        refused = true;
        // An empty expected message, as for the flipped deflate data, accepts any error text,
        // because find of an empty string returns 0.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
      } else {
        EXPECT_EQ(*got, Files()[i].data) << c.what << ": entry " << i << " read wrong bytes";
      }
    }
    EXPECT_TRUE(refused) << c.what;
  }
}

TEST(ZipReader, Crc32MatchesKnownValues) {
  // 0xCBF43926 is the standard CRC-32 check value for the nine digits, and the empty string gives
  // 0.
  EXPECT_EQ(ui::Crc32(""), 0u);
  EXPECT_EQ(ui::Crc32("123456789"), 0xCBF43926u);
}

}  // namespace
