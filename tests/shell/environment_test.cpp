/*
 * Tests start-up of the program environment. InitEnvironment uses the folders set by
 * InitPathsFrom: on first start it writes config.ini with the system language, it loads that
 * language's texts, and it restarts the log with a system-type line and a proxy line.
 * EnvironmentTest points the program folder at a temp directory and writes a Chinese and an
 * English UTF-16 language file before each test. LogLines splits the log after its UTF-8 BOM.
 * Other tests cover system facts, bringing another copy's windows forward through a fake window
 * set, and the order of the release steps.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/instance_windows.h"
#include "shell/app/app.h"
#include "shell/environment.h"
#include "shell/language.h"
#include "shell/paths.h"
#include "temp_dir.h"

namespace {

// Drops CR so config.ini can be compared against LF-only text whether the file was written with
// CRLF or LF line ends.
std::string WithoutCr(std::string s) {
  std::string out;
  for (char c : s) {
    if (c != '\r') out += c;
  }
  return out;
}

class EnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Language, config and log folders are all derived from this executable path, so everything
    // lands under dir_; LanguageDir() is only meaningful after this call.
    InitPathsFrom(dir_.File("volan.exe"));
    ASSERT_TRUE(platform::CreateDir(dir_.File("language")));
    ASSERT_TRUE(platform::WriteFileBytes(LanguageDir() + "chs.lng",
                                         Utf16LeFileBytes("[String]\r\nbtn_ping=测速\r\n")));
    ASSERT_TRUE(platform::WriteFileBytes(LanguageDir() + "eng.lng",
                                         Utf16LeFileBytes("[String]\r\nbtn_ping=Ping\r\n")));
  }
  std::string Ini() const { return ConfigDir() + "config.ini"; }
  // Returns no lines when the BOM is missing, so a missing log fails the size checks. A final LF
  // adds no empty line: BOM plus "a\nb\n" gives {"a", "b"}, because the loop stops once pos
  // reaches the size.
  std::vector<std::string> LogLines() const {
    const std::string bytes = platform::ReadFileBytes(LogFile()).value_or("");
    std::vector<std::string> lines;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") != 0) return lines;
    size_t pos = 3;
    while (pos < bytes.size()) {
      size_t nl = bytes.find('\n', pos);
      if (nl == std::string::npos) nl = bytes.size();
      lines.push_back(bytes.substr(pos, nl - pos));
      pos = nl + 1;
    }
    return lines;
  }
  TempDir dir_;
};

TEST_F(EnvironmentTest, FirstStartCreatesConfigAndLog) {
  bool ipsecCheckedFirst = false;
  // The callback checks that the config folder does not exist yet, which proves InitEnvironment
  // calls it before it creates that folder.
  InitEnvironment([&] { ipsecCheckedFirst = !platform::PathExists(ConfigDir()); });
  EXPECT_TRUE(ipsecCheckedFirst);

  // config.ini holds only [Setting] language=<system language>.
  const std::string system = GetSystemLanguage();
  EXPECT_EQ(WithoutCr(platform::ReadFileBytes(Ini()).value_or("")),
            "[Setting]\nlanguage=" + system + "\n");
  EXPECT_EQ(CurrentLanguage(), system);

  // The log starts with the system type, then the proxy line.
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], SystemTypeLine());
  // The expected second line depends on ProxyString: when it is empty, the fixed "no proxy used"
  // text is expected instead of the proxy itself.
  EXPECT_EQ(lines[1], ProxyString().empty() ? "代理情况:未使用代理" : "代理情况:" + ProxyString());
}

TEST_F(EnvironmentTest, LanguageKeyDecidesTheTexts) {
  struct Case {
    std::string config;  // config.ini body; "" = no [Setting] language key
    std::string code;
  };
  // An empty value falls back to eng, while a missing key or the value "not found" falls back to
  // the system language. An unknown code such as xyz is kept as it is, and its texts show as ids.
  const Case cases[] = {
      {"[Setting]\r\nlanguage=chs\r\n", "chs"},
      {"[Setting]\r\nlanguage=\r\n", "eng"},            // present but empty
      {"[Setting]\r\nusername=bob\r\n", GetSystemLanguage()},  // missing
      {"[Setting]\r\nlanguage=not found\r\n", GetSystemLanguage()},
      {"[Setting]\r\nlanguage=xyz\r\n", "xyz"},         // no such file: ids
  };
  for (const Case& c : cases) {
    // The folder may remain from the previous case; it is created only when absent, so the write
    // can succeed.
    ASSERT_TRUE(platform::PathExists(ConfigDir()) || platform::CreateDir(ConfigDir()));
    ASSERT_TRUE(platform::WriteFileBytes(Ini(), c.config));
    InitEnvironment();
    EXPECT_EQ(CurrentLanguage(), c.code) << c.config;
    // An existing config.ini is left as it was.
    EXPECT_EQ(platform::ReadFileBytes(Ini()).value_or(""), c.config);
    const std::string expected = c.code == "chs" ? "测速" : c.code == "eng" ? "Ping" : "btn_ping";
    // Only these codes have a known text; the system language may be neither chs nor eng, so those
    // cases skip the lookup.
    if (c.code == "chs" || c.code == "eng" || c.code == "xyz") {
      EXPECT_EQ(GetLangText("btn_ping"), expected) << c.config;
    }
    // The log is emptied at every start.
    EXPECT_EQ(LogLines().size(), 2u);
  }
}

TEST_F(EnvironmentTest, UncreatableConfigFolderMeansNoLogAndIds) {
  // Clears any table left by earlier tests, so a leftover text cannot hide the fallback to ids.
  LoadLanguage("none");  // the process starts without a text table
  // The executable sits under a folder that does not exist, so the config folder cannot be
  // created.
  InitPathsFrom(dir_.File("no-such-folder") + platform::DirSeparator() + "volan.exe");
  InitEnvironment();
  EXPECT_FALSE(platform::PathExists(ConfigDir()));
  EXPECT_FALSE(platform::PathExists(LogFile()));
  EXPECT_EQ(GetLangText("btn_ping"), "btn_ping");
}

TEST(Environment, SystemFacts) {
  EXPECT_TRUE(IsVistaOrLater());
  // 64-bit builds run on 64-bit systems.
  if (sizeof(void*) == 8) {
    EXPECT_EQ(SystemTypeLine(), "系统类型 64 bit");
  }
  const std::string line = SystemTypeLine();
  EXPECT_TRUE(line == "系统类型 64 bit" || line == "系统类型 32 bit") << line;
}

// A fake set of another copy's windows: the classes that exist, and what was
// done to them.
class FakeWindows : public platform::InstanceWindows {
 public:
  // Ids start at 1 so that 0 stays free to mean "no such window" in Find.
  explicit FakeWindows(std::vector<std::string> open) {
    std::uintptr_t id = 1;
    for (const std::string& c : open) ids_[c] = id++;
  }
  platform::ForeignWindow Find(std::string_view className) override {
    auto it = ids_.find(std::string(className));
    return platform::ForeignWindow{it == ids_.end() ? 0 : it->second};
  }
  void ShowNormal(platform::ForeignWindow w) override { calls.push_back("show " + Name(w)); }
  void BringToFront(platform::ForeignWindow w) override { calls.push_back("front " + Name(w)); }
  std::vector<std::string> calls;

 private:
  std::string Name(platform::ForeignWindow w) const {
    for (const auto& [name, id] : ids_) {
      if (id == w.id) return name;
    }
    return "<none>";
  }
  std::map<std::string, std::uintptr_t> ids_;
};

TEST(SecondInstance, BringsTheRightWindowsForward) {
  struct Case {
    std::vector<std::string> open;
    std::vector<std::string> calls;
  };
  // The main frame is chosen over the sign-in frame. It is shown together with the irregular
  // window class and then brought to the front. A lone sign-in frame is shown and brought to the
  // front. An update frame alone, or no windows at all, gives no calls.
  const Case cases[] = {
      {{"VolanFrame", "__IrregularWindowClass"},
       {"show VolanFrame", "show __IrregularWindowClass", "front VolanFrame"}},
      {{"LoginFrame", "VolanFrame", "__IrregularWindowClass"},
       {"show VolanFrame", "show __IrregularWindowClass", "front VolanFrame"}},
      {{"LoginFrame"}, {"show LoginFrame", "front LoginFrame"}},
      {{"UpdateFrame"}, {}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    FakeWindows windows(c.open);
    BringOtherInstanceForward(windows);
    EXPECT_EQ(windows.calls, c.calls) << (c.open.empty() ? "none" : c.open[0]);
  }
}

TEST(ReleaseGlobalsTest, RunsTheReleaseStepsInOrder) {
  std::vector<int> order;
  // The nullptr step in the middle must be skipped while the other steps still run in order.
  AppSeams().releaseGlobals = {[&] { order.push_back(1); }, nullptr, [&] { order.push_back(2); }};
  ReleaseGlobals();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  // Clears the seam so later code does not run lambdas that capture this test's local `order`.
  AppSeams().releaseGlobals.clear();
}

}  // namespace
