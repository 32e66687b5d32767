// The Linux profile functions on real files: encodings written back as
// found, nothing lost on refusal or failure, huge and binary files, links,
// permissions and concurrent writers.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/ini_text.h"
#include "temp_dir.h"

using platform::IniReadSection;
using platform::IniReadString;
using platform::IniWriteString;

namespace {

// The file is stored as the UTF-16LE encoding of a text with a comment line, then one key is
// added; the whole file must equal the UTF-16LE encoding of the old text plus "start=...\r\n", so
// the encoding, every old line and the key's place at the end of its section are all kept.
TEST(IniFile, Utf16FileRewrittenAsUtf16KeepingOtherLines) {
  TempDir dir;
  std::string path = dir.File("chs.lng");
  const std::string before = "; \xE8\xAF\xAD\xE8\xA8\x80\r\n[String]\r\nbtn_ping = \xE6\xB5\x8B\r\n";
  ASSERT_TRUE(platform::WriteFileBytes(
      path, platform::ini::Encode({platform::ini::FileEncoding::Utf16Le, before})));
  ASSERT_TRUE(IniWriteString(path, "String", "start", "\xE5\x90\xAF"));
  std::string expected = before + "start=\xE5\x90\xAF\r\n";
  EXPECT_EQ(platform::ReadFileBytes(path),
            platform::ini::Encode({platform::ini::FileEncoding::Utf16Le, expected}));
}

TEST(IniFile, RefusedOrFailedWritesLoseNothing) {
  TempDir dir;
  // The missing folders are not created on the way: the write fails and "no" stays absent.
  EXPECT_FALSE(IniWriteString(dir.File("no/such/dir.ini"), "S", "k", "v"));
  EXPECT_FALSE(platform::PathExists(dir.File("no")));

  std::string path = dir.File("a.ini");
  ASSERT_TRUE(platform::WriteFileBytes(path, "[S]\r\nk=1\r\n"));
  // A line feed in the value, a carriage return in the key and an empty section entry are each
  // refused, and the file keeps its exact bytes through all three.
  EXPECT_FALSE(IniWriteString(path, "S", "k", "x\ny=2"));
  EXPECT_FALSE(IniWriteString(path, "S", "k\r", "x"));
  EXPECT_FALSE(platform::IniWriteSection(path, "S", {"a=1", ""}));
  EXPECT_EQ(platform::ReadFileBytes(path), "[S]\r\nk=1\r\n");

  // A folder where the file should be: reads give defaults, writes fail.
  std::filesystem::create_directory(dir.path() / "d.ini");
  EXPECT_EQ(IniReadString(dir.File("d.ini"), "S", "k", "def"), "def");
  EXPECT_FALSE(IniWriteString(dir.File("d.ini"), "S", "k", "v"));

  // A FIFO or a device is no profile: nothing blocks, nothing is written.
  ASSERT_EQ(::mkfifo(dir.File("fifo.ini").c_str(), 0600), 0);
  EXPECT_EQ(IniReadString(dir.File("fifo.ini"), "S", "k", "def"), "def");
  EXPECT_FALSE(IniWriteString(dir.File("fifo.ini"), "S", "k", "v"));
  EXPECT_EQ(IniReadString("/dev/zero", "S", "k", "def"), "def");
  std::filesystem::remove(dir.path() / "fifo.ini");

  // No temporary file is left behind by any of this.
  size_t files = 0;
  // Only a.ini is left as a regular file, since d.ini is a folder and the FIFO was removed, so a
  // count of one means no temporary file survived.
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
}

TEST(IniFile, HugeFileReadsItsStartAndIsNeverRewritten) {
  TempDir dir;
  std::string path = dir.File("huge.ini");
  ASSERT_TRUE(platform::WriteFileBytes(path, "[S]\r\nk=v\r\n"));
  // 100u << 20 is 104857600 bytes; the read still finds k=v at the start, while the write is
  // refused and the size stays unchanged.
  std::filesystem::resize_file(platform::U8Path(path), 100u << 20);  // sparse zeros after it
  EXPECT_EQ(IniReadString(path, "S", "k", "def"), "v");
  EXPECT_EQ(IniReadSection(path, "S"), (std::vector<std::string>{"k=v"}));
  EXPECT_FALSE(IniWriteString(path, "S", "k", "w"));
  EXPECT_EQ(std::filesystem::file_size(platform::U8Path(path)), 100u << 20);
  EXPECT_EQ(IniReadString(path, "S", "k", "def"), "v");
}

// The fixed seed 7 yields the same megabyte of random bytes each run; the section read's result is
// thrown away, since only its return matters, and a write must then succeed and read back.
TEST(IniFile, BinaryFileReadsWithoutHarmAndTakesWrites) {
  TempDir dir;
  std::string path = dir.File("bin.ini");
  std::mt19937 rng(7);
  std::string junk(1 << 20, '\0');
  for (char& c : junk) c = static_cast<char>(rng());
  ASSERT_TRUE(platform::WriteFileBytes(path, junk));
  EXPECT_EQ(IniReadString(path, "Setting", "language", "none"), "none");
  (void)IniReadSection(path, "Setting");
  ASSERT_TRUE(IniWriteString(path, "Setting", "language", "eng"));
  EXPECT_EQ(IniReadString(path, "Setting", "language", "none"), "eng");
}

// The write goes through the link into the target; the link stays a link and the target keeps mode
// 0600.
TEST(IniFile, WriteFollowsLinksAndKeepsPermissions) {
  TempDir dir;
  std::string real = dir.File("real.ini"), link = dir.File("link.ini");
  ASSERT_TRUE(platform::WriteFileBytes(real, "[S]\r\nk=1\r\n"));
  ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
  std::filesystem::create_symlink(platform::U8Path(real), platform::U8Path(link));
  ASSERT_TRUE(IniWriteString(link, "S", "k", "2"));
  EXPECT_TRUE(std::filesystem::is_symlink(platform::U8Path(link)));
  EXPECT_EQ(platform::ReadFileBytes(real), "[S]\r\nk=2\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Eight threads each add 20 distinct keys, 160 in all; a lost update from interleaved
// read-change-write passes would show as fewer entries in the section.
TEST(IniFile, ConcurrentWritersLoseNoKey) {
  TempDir dir;
  std::string path = dir.File("c.ini");
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(IniWriteString(path, "S", "k" + std::to_string(t) + "_" + std::to_string(i), "v"));
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(IniReadSection(path, "S").size(), 160u);
}

}  // namespace
