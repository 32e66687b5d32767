/*
 * Tests the log. ResetLog truncates LogFile() to a UTF-8 BOM, and WriteLog appends text ending in
 * exactly one line feed. WriteLog writes nothing when the log file was never created, and it drops
 * lines when the folder cannot be written. Concurrent calls must never mix text within a line.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/fs.h"
#include "shell/log.h"
#include "shell/paths.h"
#include "temp_dir.h"

namespace {

const std::string kBom = "\xEF\xBB\xBF";

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override { InitPathsFrom(dir_.File("volan.exe")); }
  std::string LogBytes() const { return platform::ReadFileBytes(LogFile()).value_or("<none>"); }
  TempDir dir_;
};

TEST_F(LogTest, LinesAreAppendedAfterTheBom) {
  ResetLog();
  EXPECT_EQ(LogBytes(), kBom);
  WriteLog("系统类型 64 bit");
  WriteLog("already ends\n");
  // Together, the empty text and the bare line feed add only one empty line to the expected bytes.
  WriteLog("");
  WriteLog("\n");
  WriteLog("two\nlines");
  EXPECT_EQ(LogBytes(), kBom + "系统类型 64 bit\nalready ends\n\ntwo\nlines\n");
}

TEST_F(LogTest, ResetEmptiesTheLog) {
  ResetLog();
  WriteLog("old run");
  ResetLog();
  EXPECT_EQ(LogBytes(), kBom);
  WriteLog("new run");
  EXPECT_EQ(LogBytes(), kBom + "new run\n");
}

// The fresh temp folder has no log file, and WriteLog alone must not create one.
TEST_F(LogTest, NothingIsWrittenBeforeTheLogIsStarted) {
  WriteLog("too early");
  EXPECT_FALSE(platform::PathExists(LogFile()));
}

TEST_F(LogTest, UnwritableLogDropsLinesQuietly) {
  // ResetLog cannot create the file in a missing folder, and the WriteLog that follows must
  // neither fail loudly nor create it.
  InitPathsFrom(dir_.File("no-such-folder") + platform::DirSeparator() + "volan.exe");
  ResetLog();
  WriteLog("dropped");
  EXPECT_FALSE(platform::PathExists(LogFile()));
}

TEST_F(LogTest, ConcurrentWritersGiveWholeLines) {
  ResetLog();
  constexpr int kThreads = 8, kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      // Long lines make torn writes visible.
      const std::string text = "thread " + std::to_string(t) + " " + std::string(300, 'a' + t);
      for (int i = 0; i < kLines; ++i) WriteLog(text);
    });
  }
  for (std::thread& th : threads) th.join();

  const std::string bytes = LogBytes();
  ASSERT_EQ(bytes.compare(0, 3, kBom), 0);
  std::vector<int> perThread(kThreads, 0);
  size_t pos = 3;
  while (pos < bytes.size()) {
    const size_t nl = bytes.find('\n', pos);
    ASSERT_NE(nl, std::string::npos) << "last line has no line feed";
    const std::string line = bytes.substr(pos, nl - pos);
    // Index 7 is the digit after "thread ", which works only while kThreads stays below 10.
    const int t = line.size() > 7 ? line[7] - '0' : -1;
    ASSERT_TRUE(t >= 0 && t < kThreads) << line.substr(0, 40);
    ASSERT_EQ(line, "thread " + std::to_string(t) + " " + std::string(300, 'a' + t));
    ++perThread[t];
    pos = nl + 1;
  }
  // No line may be lost: each thread must contribute exactly kLines lines.
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(perThread[t], kLines) << t;
}

}  // namespace
