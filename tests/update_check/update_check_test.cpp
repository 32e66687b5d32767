/*
 * Runs UpdateChecker against the live service. Each test builds a program folder whose version.ini
 * points at one of the service's scenarios, runs the check synchronously and inspects the result.
 * It checks the state, the installed, new and update version files, the updater program, the
 * service endpoints and the log. Without the service, Install reports a failure but the tests
 * still run.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "account/endpoints.h"
#include "http/live_service.h"
#include "http/test_dir.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/program_start.h"
#include "update_check/update_checker.h"

namespace {

// Base address of the live service that every scenario URL is built on.
std::string Service() { return "http://" + LiveHost(); }

// A program folder with an installed version.ini whose versionURL points at
// one of the service's version files, and the given files in place.
struct Install {
  // Declared before `checker`, so the program folder exists when the checker is constructed.
  TestProgramDir dir;
  UpdateChecker checker;

  // `listed` becomes the installed [FILES] section, line by line. Each name in `present` is
  // written as a file whose content is "old " plus the name, which later tests compare against.
  Install(const std::string& scenario, const std::vector<std::string>& listed,
          const std::vector<std::string>& present) {
    // EXPECT rather than ASSERT, because a constructor cannot return early, so the setup goes on
    // without a service.
    EXPECT_NE(Live().port, 0) << Live().whyNot;
    // Both URLs are encoded as values, and each line ends in CRLF.
    std::string ini = "[URL]\r\nversionURL=" +
                      EncodeUrlValue(Service() + "/_update/" + scenario + "/version.ini") +
                      "\r\nloginURL=" + EncodeUrlValue(Service() + "/old_login.php") +
                      "\r\n[FILES]\r\n";
    for (const auto& f : listed) ini += f + "\r\n";
    EXPECT_TRUE(platform::WriteFileBytes(checker.VersionFile(), ini));
    for (const auto& f : present) EXPECT_TRUE(platform::WriteFileBytes(Path(f), "old " + f));
  }
  // A name of the version file as a path in the program folder.
  std::string Path(std::string name) const {
    // update.exe lives wherever the checker puts its updater program, not under the folder path.
    if (name == "update.exe") return checker.UpdaterProgram();
    // Names are written with backslashes; for example "a\\b.dll" becomes "a/b.dll" where the
    // separator is '/'.
    for (char& c : name) {
      if (c == '\\') c = platform::DirSeparator();
    }
    // Creating the parent folders is a side effect, so callers can write straight to the returned
    // path.
    std::filesystem::create_directories(platform::U8Path(dir.Path() + name).parent_path());
    return dir.Path() + name;
  }
  bool Exists(const std::string& file) const { return platform::PathExists(file); }
  std::vector<std::string> Section(const std::string& file, const char* section) const {
    return platform::IniReadSection(file, section);
  }
};

TEST(UpdateCheck, DecidesWhatToFetchFromBothVersionFiles) {
  // The service's "current" file lists volan.exe=2.0.5 update.exe=1.1
  // a\b.dll=1.1 new.dll=1.0.
  struct Case {
    const char* what;
    std::vector<std::string> listed, present;
    int state;
    std::vector<std::string> fetch;  // update.ini [FILES] when state 1
  };
  // Reading the cases against the service list: new.dll is fetched when neither listed nor
  // present. A file present but unlisted (a\b.dll in case two) is ignored. Any unequal version,
  // even a higher local 3.0, counts as outdated. Expected [FILES] entries appear in name order.
  const Case cases[] = {
      {"a listed file that is not installed is fetched; volan.exe is compared though absent",
       {"volan.exe=2.0.4", "update.exe=1.1", "a\\b.dll=1.1"},
       {"update.exe", "a\\b.dll"},
       UPDATE_NEEDED,
       {"new.dll=1.0", "volan.exe=2.0.5"}},
      {"an installed file the local list lacks is left alone",
       {"volan.exe=2.0.5", "update.exe=1.1"},
       {"update.exe", "a\\b.dll", "new.dll"},
       UPDATE_NONE,
       {}},
      {"a lower remote version still updates",
       {"volan.exe=3.0", "update.exe=1.1", "a\\b.dll=1.1", "new.dll=1.0"},
       {"update.exe", "a\\b.dll", "new.dll"},
       UPDATE_NEEDED,
       {"volan.exe=2.0.5"}},
      {"subfolder file outdated",
       {"volan.exe=2.0.5", "update.exe=1.1", "a\\b.dll=1.0", "new.dll=1.0"},
       {"update.exe", "a\\b.dll", "new.dll"},
       UPDATE_NEEDED,
       {"a\\b.dll=1.1"}},
      {"everything current",
       {"volan.exe=2.0.5", "update.exe=1.1", "a\\b.dll=1.1", "new.dll=1.0"},
       {"update.exe", "a\\b.dll", "new.dll"},
       UPDATE_NONE,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh Install per case, so no files carry over from the previous case.
    Install in("current", c.listed, c.present);
    in.checker.RunUpdateCheck();
    EXPECT_EQ(in.checker.state.load(), c.state);
    // The checker empties its parsed lists once the run ends, whatever the outcome.
    EXPECT_TRUE(in.checker.localFiles.empty() && in.checker.remoteFiles.empty());
    if (c.state == UPDATE_NEEDED) {
      // All three files stay for the update program.
      EXPECT_TRUE(in.Exists(in.checker.NewVersionFile()));
      EXPECT_EQ(in.Section(in.checker.UpdateFile(), "FILES"), c.fetch);
      // The defaults differ ("" and "x"), so a downloadURL missing from both files makes them
      // unequal instead of passing.
      EXPECT_EQ(platform::IniReadString(in.checker.UpdateFile(), "URL", "downloadURL", ""),
                platform::IniReadString(in.checker.NewVersionFile(), "URL", "downloadURL", "x"));
      // The digest of every listed file travels with it.
      for (const std::string& entry : c.fetch) {
        // The name is the part before '=', e.g. "a\\b.dll" from "a\\b.dll=1.1".
        std::string name = entry.substr(0, entry.find('='));
        // 64 characters is the length of a SHA-256 digest written as hex.
        EXPECT_EQ(platform::IniReadString(in.checker.UpdateFile(), "SHA256", name, "").size(), 64u)
            << name;
      }
      // The version.ini [URL] is the service's now; its [FILES] still the old.
      EXPECT_EQ(in.Section(in.checker.VersionFile(), "URL"),
                in.Section(in.checker.NewVersionFile(), "URL"));
      // On UPDATE_NEEDED only [URL] is taken from the service; [FILES] is left for the update
      // program to rewrite.
      EXPECT_EQ(in.Section(in.checker.VersionFile(), "FILES"), c.listed);
    } else {
      EXPECT_FALSE(in.Exists(in.checker.UpdateFile()));
      EXPECT_FALSE(in.Exists(in.checker.NewVersionFile()));
      // With nothing to fetch, the service's list replaces the installed one outright.
      EXPECT_EQ(in.Section(in.checker.VersionFile(), "FILES"),
                (std::vector<std::string>{"volan.exe=2.0.5", "update.exe=1.1", "a\\b.dll=1.1",
                                          "new.dll=1.0"}));
    }
    // The remote login URL comes from the service's file, the local one from the installed file.
    EXPECT_EQ(ServiceEndpoints().remoteLoginUrl, Service() + "/login.php");
    EXPECT_EQ(ServiceEndpoints().localLoginUrl, Service() + "/old_login.php");
    EXPECT_NE(in.dir.Log().find("下载version " + Service() + "/_update/current/version.ini"),
              std::string::npos);
  }
}

TEST(UpdateCheck, LogsEachVersionDifference) {
  Install in("current", {"volan.exe=2.0.4", "update.exe=1.1", "a\\b.dll=1.0"},
             {"update.exe", "a\\b.dll"});
  in.checker.RunUpdateCheck();
  // One line per difference, installed version first, in the order the lines appear here: a\b.dll
  // 1.0 against 1.1, then volan.exe 2.0.4 against 2.0.5.
  EXPECT_NE(in.dir.Log().find("1.0!=1.1\n2.0.4!=2.0.5\n"), std::string::npos) << in.dir.Log();
}

TEST(UpdateCheck, OnlyTheUpdaterOutdatedIsReplacedAndSignInFollows) {
  // Only update.exe differs (1.0 against 1.1). The checker replaces it itself, and the state stays
  // UPDATE_NONE, so sign-in follows.
  Install in("current", {"volan.exe=2.0.5", "update.exe=1.0", "a\\b.dll=1.1", "new.dll=1.0"},
             {"update.exe", "a\\b.dll", "new.dll"});
  in.checker.RunUpdateCheck();
  EXPECT_EQ(in.checker.state.load(), UPDATE_NONE);
  // The served updater's content replaces the old file, and its temporary ".download" copy is
  // removed.
  EXPECT_EQ(platform::ReadFileBytes(in.checker.UpdaterProgram()).value_or(""), "update program 1.1\n");
  EXPECT_FALSE(in.Exists(in.checker.UpdaterProgram() + ".download"));
  EXPECT_EQ(in.checker.downloadUrl, Service() + "/_update/files/update.exe");
  EXPECT_NE(in.dir.Log().find("更新update.exe"), std::string::npos);
  // Index 1 is the update.exe entry, now raised to the service's version.
  EXPECT_EQ(in.Section(in.checker.VersionFile(), "FILES")[1], "update.exe=1.1");
  EXPECT_FALSE(in.Exists(in.checker.UpdateFile()));
  EXPECT_FALSE(in.Exists(in.checker.NewVersionFile()));
}

TEST(UpdateCheck, AnUpdaterThatCannotBeReplacedKeepsTheOldVersionFile) {
  // In this scenario the served updater fails its check, so the old program stays in place.
  Install in("badupdater", {"volan.exe=2.0.5", "update.exe=1.1"}, {"update.exe"});
  in.checker.RunUpdateCheck();
  EXPECT_EQ(in.checker.state.load(), UPDATE_NONE);
  EXPECT_EQ(platform::ReadFileBytes(in.checker.UpdaterProgram()).value_or(""), "old update.exe");
  // The next start checks again: new_version.ini is gone, version.ini
  // still lists the old update.exe (its [URL] is the service's).
  EXPECT_FALSE(in.Exists(in.checker.NewVersionFile()));
  EXPECT_FALSE(in.Exists(in.checker.UpdateFile()));
  EXPECT_EQ(in.Section(in.checker.VersionFile(), "FILES"),
            (std::vector<std::string>{"volan.exe=2.0.5", "update.exe=1.1"}));
  EXPECT_NE(in.dir.Log().find("update.exe 校验失败"), std::string::npos);
}

TEST(UpdateCheck, AnUpdaterThatDoesNotMatchItsDigestIsNotInstalled) {
  Install in("current", {}, {"update.exe"});
  EXPECT_TRUE(platform::WriteFileBytes(in.checker.NewVersionFile(),
                           "[SHA256]\r\nupdate.exe=" + std::string(64, '0') + "\r\n"));
  // A URL ending in "/" must get the file name appended with a single slash, as checked just
  // below.
  in.checker.downloadUrl = Service() + "/_update/files/";
  EXPECT_FALSE(in.checker.UpdateUpdater());
  EXPECT_EQ(in.checker.downloadUrl, Service() + "/_update/files/update.exe");  // one "/"
  EXPECT_EQ(platform::ReadFileBytes(in.checker.UpdaterProgram()).value_or(""), "old update.exe");
  EXPECT_FALSE(in.Exists(in.checker.UpdaterProgram() + ".download"));
  // A download that fails leaves the old program too.
  in.checker.downloadUrl = Service() + "/_update/missing";
  EXPECT_FALSE(in.checker.UpdateUpdater());
  EXPECT_EQ(platform::ReadFileBytes(in.checker.UpdaterProgram()).value_or(""), "old update.exe");
  // An empty download URL is refused outright.
  in.checker.downloadUrl.clear();
  EXPECT_FALSE(in.checker.UpdateUpdater());
}

TEST(UpdateCheck, FailuresDropTheServiceFilesAndKeepVersionIni) {
  struct Case {
    const char* what;
    std::string scenario;
  };
  const Case cases[] = {
      {"no downloadURL", "nodownload"},
      {"a name leaving the program folder", "badname"},
      {"no version file at the URL or the fallback", "missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // volan.exe is listed at an outdated version, so an unchanged [FILES] shows nothing was taken
    // from the service.
    Install in(c.scenario, {"volan.exe=2.0.4"}, {});
    std::string before = platform::ReadFileBytes(in.checker.VersionFile()).value_or("");
    in.checker.RunUpdateCheck();
    EXPECT_EQ(in.checker.state.load(), UPDATE_CHECK_FAILED);
    EXPECT_FALSE(in.Exists(in.checker.UpdateFile()));
    EXPECT_FALSE(in.Exists(in.checker.NewVersionFile()));
    EXPECT_EQ(in.Section(in.checker.VersionFile(), "FILES"),
              std::vector<std::string>{"volan.exe=2.0.4"});
  }
}

TEST(UpdateCheck, TriesEveryVersionUrlThenTheFallback) {
  Install in("current", {"volan.exe=2.0.5"}, {});
  // A port with nothing listening, so every request to it fails.
  std::string dead = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/version.ini";
  // Candidates are separated by ';' and tried in order. The second log line is searched for only
  // after the first, which proves the order.
  EXPECT_FALSE(in.checker.FetchVersionFile(dead + ";" + dead + "x", in.checker.NewVersionFile()));
  const std::string log = in.dir.Log();
  const size_t first = log.find("下载version " + dead + "\n");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_NE(log.find("下载version " + dead + "x\n", first), std::string::npos) << log;
  // A dead first entry does not stop a working second one from succeeding.
  EXPECT_TRUE(in.checker.FetchVersionFile(
      dead + ";" + Service() + "/_update/current/version.ini", in.checker.NewVersionFile()));
}

TEST(UpdateCheck, NoVersionFileAnywhereEndsTheClient) {
  TestProgramDir dir;
  // An empty program folder with no version.ini, so only the built-in fallback is tried.
  UpdateChecker checker;
  checker.RunUpdateCheck();  // the built-in fallback is a loopback address with no service
  EXPECT_EQ(checker.state.load(), UPDATE_NO_VERSION);
  EXPECT_FALSE(platform::PathExists(checker.VersionFile()));
  EXPECT_NE(dir.Log().find(std::string("下载version ") + kFallbackVersionUrl), std::string::npos);
}

TEST(UpdateCheck, TheWorkerReportsThroughTheProcessWideChecker) {
  TestProgramDir dir;
  UpdateChecker& checker = TheUpdateChecker();
  // Every call returns the same object, which the worker reports into.
  EXPECT_EQ(&checker, &TheUpdateChecker());
  // Set to UPDATE_CHECKING first, so the wait loop below runs until the worker changes it.
  checker.state = UPDATE_CHECKING;
  StartUpdateCheck(checker);
  // At most 600 × 50 ms, which is 30 s.
  for (int i = 0; i < 600 && checker.state.load() == UPDATE_CHECKING; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(checker.state.load(), UPDATE_NO_VERSION);
}

}  // namespace
