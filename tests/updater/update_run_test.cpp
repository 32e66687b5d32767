/*
 * Drives the update program's logic (Form1) without a window. QueuePoster stands in for the
 * message queue, so posted completions run on the test thread only when pumped, and FakeView
 * records every line, message and button state. UpdaterRun builds a program folder either by
 * running the client's update check against a service scenario or by writing the work list
 * directly. Tests then call Load, pump until a finish or an error message appears, and inspect the
 * files, the version files and the view; Command1 is the finish action and Command2 the cancel
 * action.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "account/endpoints.h"
#include "http/live_service.h"
#include "http/test_dir.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/sha256.h"
#include "update_check/update_checker.h"
#include "updater/form1.h"

namespace {

using Clock = std::chrono::steady_clock;

// The window's message queue: tasks run on the test thread when pumped.
class QueuePoster : public TaskPoster {
 public:
  // May be called from any thread; the lock guards the queue, and the notify wakes a pump that is
  // waiting for work.
  void Post(std::function<void()> task) override {
    std::lock_guard<std::mutex> lock(m_);
    q_.push_back(std::move(task));
    cv_.notify_all();
  }
  // Runs queued tasks until `done` holds or `limit` passed; returns `done()`.
  bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    auto end = Clock::now() + limit;
    while (!done() && Clock::now() < end) {
      std::function<void()> task;
      {
        std::unique_lock<std::mutex> lock(m_);
        // Waits at most 50 ms at a time, so `done` and the deadline are rechecked even when
        // nothing arrives.
        cv_.wait_until(lock, std::min(end, Clock::now() + std::chrono::milliseconds(50)),
                       [&] { return !q_.empty(); });
        // A timeout with an empty queue loops back to recheck the condition and the deadline.
        if (q_.empty()) continue;
        task = std::move(q_.front());
        q_.pop_front();
        // `ran` counts the tasks taken; tests read it to tell whether any completion was
        // delivered.
        ++ran;
      }
      // The task runs outside the lock, so it can post further tasks without deadlocking on m_.
      task();
    }
    return done();
  }
  int ran = 0;

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> q_;
};

struct FakeView : UpdateView {
  void AddLine(const std::string& t) override { lines.push_back(t); }
  // ASSERT inside a void override only returns from it: an index out of range is recorded as a
  // failure and the line is left as it was.
  void SetLine(size_t i, const std::string& t) override {
    ASSERT_LT(i, lines.size());
    lines[i] = t;
    ++changes;
  }
  void SelectLine(size_t i) override { selected = static_cast<int>(i); }
  void ShowMessage(const std::string& text, const std::string& title) override {
    messages.push_back(title + "|" + text);
  }
  void EnableFinish() override { finish = true; }
  void EndProgram() override { ended = true; }
  std::vector<std::string> lines, messages;
  // `selected` stays -1 until SelectLine is called; `changes` counts SetLine calls, so tests can
  // prove that nothing touched the view.
  int selected = -1, changes = 0;
  bool finish = false, ended = false;
};

std::string Service() { return "http://" + LiveHost(); }

// A program folder whose update check against the service's `scenario` left
// the work list, then the update program's logic over it.
struct UpdaterRun {
  TestProgramDir dir;
  QueuePoster poster;
  FakeView view;
  // Declared after dir, view and poster because members are built in declaration order and Form1
  // takes all three.
  Form1 form{dir.Path(), view, poster};
  std::vector<std::pair<std::string, std::string>> started;

  UpdaterRun() {
    EXPECT_NE(Live().port, 0) << Live().whyNot;
    // Replaces the real process start, so tests record the program and argument and nothing is
    // launched.
    form.startProgram = [this](const std::string& p, const std::string& a) {
      started.emplace_back(p, a);
      return true;
    };
  }
  void Check(const std::string& scenario, const std::vector<std::string>& listed,
             const std::vector<std::string>& present) {
    std::string ini = "[URL]\r\nversionURL=" +
                      EncodeUrlValue(Service() + "/_update/" + scenario + "/version.ini") +
                      "\r\nloginURL=" + EncodeUrlValue(Service() + "/login.php") + "\r\n[FILES]\r\n";
    for (const auto& f : listed) ini += f + "\r\n";
    EXPECT_TRUE(platform::WriteFileBytes(form.VersionIni(), ini));
    for (const auto& f : present) EXPECT_TRUE(platform::WriteFileBytes(Path(f), "old " + f));
    // Like the client at startup, the check leaves the work list and new_version.ini that the form
    // loads next.
    UpdateChecker checker(dir.Path(), dir.Path() + "config" + platform::DirSeparator());
    checker.RunUpdateCheck();
    ASSERT_EQ(checker.state.load(), UPDATE_NEEDED);
  }
  void WorkList(const std::string& files, const std::string& extra = "") {
    // Skips the check with a hand-written work list whose download base is on the service, an
    // empty new_version.ini and a version.ini with one entry that tests compare afterwards.
    EXPECT_TRUE(platform::WriteFileBytes(form.UpdateIni(), "[URL]\r\ndownloadURL=" +
                                                   EncodeUrlValue(Service() + "/_update/files") +
                                                   "\r\n[FILES]\r\n" + files + extra));
    EXPECT_TRUE(platform::WriteFileBytes(form.NewVersionIni(), "[FILES]\r\n"));
    EXPECT_TRUE(platform::WriteFileBytes(form.VersionIni(), "[FILES]\r\nold=1\r\n"));
  }
  // Turns a listed name into a path below the program folder with the platform separator and
  // creates its parent folders, so nested names can be written and read.
  std::string Path(std::string name) const {
    for (char& c : name) {
      if (c == '\\') c = platform::DirSeparator();
    }
    std::filesystem::create_directories(platform::U8Path(dir.Path() + name).parent_path());
    return dir.Path() + name;
  }
  std::string Read(const std::string& name) const {
    return platform::ReadFileBytes(Path(name)).value_or("<none>");
  }
  bool Has(const std::string& file) const { return platform::PathExists(file); }
  // Pumps until either outcome shows, an enabled finish button or any message; 60 s covers all
  // transfers.
  bool Settled() {
    return poster.PumpUntil([&] { return view.finish || !view.messages.empty(); },
                            std::chrono::seconds(60));
  }
  // No part file anywhere below the program folder.
  bool NoPartFiles() const {
    // A leftover .part file means a transfer's temporary file was not removed.
    for (auto& e : std::filesystem::recursive_directory_iterator(platform::U8Path(dir.Path()))) {
      if (e.path().extension() == ".part") return false;
    }
    return true;
  }
};

TEST(UpdateRun, FetchesEveryListedFileAndPromotesTheNewVersionFile) {
  UpdaterRun r;
  r.Check("current", {"volan.exe=2.0.4", "update.exe=1.1", "a\\b.dll=1.0"}, {"a\\b.dll"});
  // Read before Load because the form removes new_version.ini once it promotes it.
  const std::string newVersion = platform::ReadFileBytes(r.form.NewVersionIni()).value_or("");
  // The digest that the work list's [SHA256] section gives for a\b.dll, read as ANSI text, is what
  // the fetched file must hash to.
  const std::string digest =
      platform::IniReadString(r.form.UpdateIni(), "SHA256", "a\\b.dll", "", 256, platform::IniEncoding::Ansi);
  // The service's request count for this path; it is compared after the run to prove exactly one
  // fetch.
  const int hits = HitCount("/_update/files/a/b.dll");
  ASSERT_TRUE(r.form.Load());
  EXPECT_EQ(r.form.downloadBase, Service() + "/_update/files");
  // The names to fetch are followed by an empty entry; currentIndex ends at 3, the position of
  // that entry.
  EXPECT_EQ(r.form.fileNames, (std::vector<std::string>{"a\\b.dll", "new.dll", "volan.exe", ""}));
  // Load starts the first transfer at once, so its line shows the in-progress text before any
  // pumping.
  EXPECT_EQ(r.view.lines[0], "a\\b.dll 正在更新中...");
  ASSERT_TRUE(r.Settled()) << "no outcome";
  // If a message did appear, the failure output shows its text.
  EXPECT_TRUE(r.view.messages.empty()) << r.view.messages[0];
  EXPECT_EQ(r.view.lines, (std::vector<std::string>{"a\\b.dll 更新成功!", "new.dll 更新成功!",
                                                    "volan.exe 更新成功!"}));
  EXPECT_EQ(r.form.currentIndex, 3);
  // The subfolder file came from .../a/b.dll and is the listed one.
  EXPECT_EQ(HitCount("/_update/files/a/b.dll"), hits + 1);
  EXPECT_EQ(platform::Sha256Hex(r.Read("a\\b.dll")), digest);
  EXPECT_EQ(r.Read("new.dll"), "new library 1.0\n");
  EXPECT_EQ(r.Read("volan.exe"), "volan client 2.0.5\n");
  EXPECT_TRUE(r.NoPartFiles());
  // version.ini now holds exactly what new_version.ini held before the run, and both work files
  // are gone.
  EXPECT_EQ(platform::ReadFileBytes(r.form.VersionIni()).value_or(""), newVersion);
  EXPECT_FALSE(r.Has(r.form.UpdateIni()));
  EXPECT_FALSE(r.Has(r.form.NewVersionIni()));
  // "完成" starts the client and ends.
  r.form.Command1();
  ASSERT_EQ(r.started.size(), 1u);
  EXPECT_EQ(r.started[0].first, r.form.ClientProgram());
  EXPECT_TRUE(r.view.ended);
  // The next start of the client finds nothing to update.
  UpdateChecker again(r.dir.Path(), r.dir.Path() + "config" + platform::DirSeparator());
  again.RunUpdateCheck();
  EXPECT_EQ(again.state.load(), UPDATE_NONE);
}

TEST(UpdateRun, AFileThatFailsEndsTheRunAndKeepsTheOldVersionFile) {
  struct Case {
    const char* what;
    std::string scenario;
    std::vector<std::string> listed, present;
    std::string neverWritten;
  };
  // A failed transfer and a digest mismatch must both give the same single error message and leave
  // the same state behind.
  const Case cases[] = {
      {"the service fails one file", "fail", {"volan.exe=2.0.4", "a\\b.dll=1.0"}, {"a\\b.dll"},
       "fail.dll"},
      {"a file that does not match its digest", "badhash", {"a\\b.dll=1.0"}, {"a\\b.dll"},
       "badhash.dll"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UpdaterRun r;
    r.Check(c.scenario, c.listed, c.present);
    const std::string version = platform::ReadFileBytes(r.form.VersionIni()).value_or("");
    ASSERT_TRUE(r.form.Load());
    ASSERT_TRUE(r.Settled());
    EXPECT_EQ(r.view.messages, std::vector<std::string>{"错误：|更新失败，请检查网络或联系客服！"});
    EXPECT_FALSE(r.view.finish);
    // `cancelled` is -1 after a failed run, the same value the cancel test expects after Command2.
    EXPECT_EQ(r.form.cancelled, -1);
    EXPECT_EQ(r.Read(c.neverWritten), "<none>");
    EXPECT_EQ(r.Read("volan.exe"), "<none>");  // after the failing file in the list
    EXPECT_TRUE(r.NoPartFiles());
    EXPECT_EQ(platform::ReadFileBytes(r.form.VersionIni()).value_or(""), version);
    EXPECT_FALSE(r.Has(r.form.UpdateIni()));
    EXPECT_FALSE(r.Has(r.form.NewVersionIni()));
    // Neither a late completion nor "完成" does anything now.
    int changes = r.view.changes;
    // A completion that arrives after the failure and a finish click must change no line, start
    // nothing and add no message.
    r.form.DownloadComplete(5, r.Path("a\\b.dll"));
    r.form.Command1();
    EXPECT_EQ(r.view.changes, changes);
    EXPECT_TRUE(r.started.empty());
    EXPECT_EQ(r.view.messages.size(), 1u);
  }
}

TEST(UpdateRun, UnsafeWorkListsWriteNothing) {
  // The start of a [SHA256] section; the case appends "nothex" so that x.dll gets a malformed
  // digest.
  const std::string hash = "[SHA256]\r\nx.dll=";
  struct Case {
    std::string files, extra;
  };
  // Each list names a path that leaves the folder, is absolute, names a drive or a reserved
  // device, or carries a malformed digest; even next to a valid x.dll=1, Load must refuse the
  // whole list before any transfer.
  const Case cases[] = {
      {"x.dll=1\r\n..\\evil.dll=1\r\n", ""}, {"C:\\evil.dll=1\r\n", ""},
      {"\\evil.dll=1\r\n", ""},              {"/tmp/evil.dll=1\r\n", ""},
      {"a\\..\\..\\evil.dll=1\r\n", ""},     {"CON=1\r\n", ""},
      {"a\\nul.dll=1\r\n", ""},              {"x.dll=1\r\n", hash + "nothex\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files + c.extra);
    UpdaterRun r;
    r.WorkList(c.files, c.extra);
    ASSERT_TRUE(r.form.Load());
    EXPECT_EQ(r.view.messages, std::vector<std::string>{"错误：|更新失败，请检查网络或联系客服！"});
    EXPECT_TRUE(r.view.lines.empty());
    // Pumping 100 ms with a condition that never holds gives a started transfer time to post;
    // `ran` stays 0 only if none began.
    r.poster.PumpUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(r.poster.ran, 0) << "a transfer started";
    EXPECT_EQ(r.Read("x.dll"), "<none>");
    // The rejected work list is removed, and version.ini keeps its single old entry.
    EXPECT_FALSE(r.Has(r.form.UpdateIni()));
    EXPECT_EQ(platform::ReadFileBytes(r.form.VersionIni()).value_or(""), "[FILES]\r\nold=1\r\n");
  }
}

TEST(UpdateRun, WorkListShapes) {
  {
    UpdaterRun r;  // no update.ini: silent end
    EXPECT_FALSE(r.form.Load());
    EXPECT_TRUE(r.view.messages.empty() && r.view.lines.empty() && !r.view.ended);
  }
  {
    UpdaterRun r;  // an empty list
    r.WorkList("");
    ASSERT_TRUE(r.form.Load());
    // An empty list shows a message and ends the program at once.
    EXPECT_EQ(r.view.messages, std::vector<std::string>{"错误：|没有可更新的文件"});
    EXPECT_TRUE(r.view.ended);
  }
  {
    UpdaterRun r;  // an entry without "=": nothing starts, nothing is said
    r.WorkList("new.dll\r\n");
    ASSERT_TRUE(r.form.Load());
    // Load still returns true, and the work list stays for a later run.
    EXPECT_TRUE(r.view.messages.empty() && r.view.lines.empty() && !r.view.ended);
    EXPECT_TRUE(r.Has(r.form.UpdateIni()));
  }
  {
    UpdaterRun r;  // a long base URL (over 127 characters) is read whole
    const std::string base = Service() + "/" + std::string(150, 'd');
    EXPECT_TRUE(platform::WriteFileBytes(r.form.UpdateIni(), "[URL]\r\ndownloadURL=" + EncodeUrlValue(base) +
                                                     "\r\n[FILES]\r\nbare\r\n"));
    ASSERT_TRUE(r.form.Load());
    EXPECT_EQ(r.form.downloadBase, base);
  }
  {
    UpdaterRun r;  // a base the platform cannot fetch from: the start-failure text
    EXPECT_TRUE(platform::WriteFileBytes(r.form.UpdateIni(), "[URL]\r\ndownloadURL=" +
                                                     EncodeUrlValue("ftp://127.0.0.1/files") +
                                                     "\r\n[FILES]\r\nnew.dll=1\r\n"));
    // The ftp base fails when the transfer starts: one message with the fixed start-failure
    // prefix, no running transfer (downStat 0) and the program stays open.
    ASSERT_TRUE(r.form.Load());
    ASSERT_EQ(r.view.messages.size(), 1u);
    EXPECT_EQ(r.view.messages[0].rfind("错误|12006开始下载数据失败！\r\n\r\n错误：", 0), 0u)
        << r.view.messages[0];
    EXPECT_EQ(r.form.downloader.downStat.load(), 0);
    EXPECT_FALSE(r.view.ended);
  }
}

TEST(UpdateRun, ABodyOverTheCapFailsWhetherAnnouncedOrNot) {
  struct Case {
    const char* name;
    bool ok;
  };
  const Case cases[] = {
      {"bytes\\1000\\x.dll", true},      {"bytes\\1001\\x.dll", false},
      {"nolength\\1000\\x.dll", true},   {"nolength\\1001\\x.dll", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpdaterRun r;
    r.form.downloader.maxBody = 1000;
    ASSERT_TRUE(platform::WriteFileBytes(
        r.form.UpdateIni(), "[URL]\r\ndownloadURL=" + EncodeUrlValue(Service() + "/_x") +
                                "\r\n[FILES]\r\n" + c.name + "=1\r\n"));
    ASSERT_TRUE(r.form.Load());
    ASSERT_TRUE(r.Settled());
    EXPECT_EQ(r.view.finish, c.ok);
    EXPECT_EQ(r.view.messages.empty(), c.ok);
    EXPECT_EQ(r.Read(c.name).size(), c.ok ? 1000u : std::string("<none>").size());
    EXPECT_TRUE(r.NoPartFiles());
  }
}

TEST(UpdateRun, CancelDropsTheWorkListAndTheRunningTransferWritesNothing) {
  UpdaterRun r;
  r.Check("current", {"volan.exe=2.0.4", "update.exe=1.1", "a\\b.dll=1.0"}, {"a\\b.dll"});
  const std::string version = platform::ReadFileBytes(r.form.VersionIni()).value_or("");
  const int hits = HitCount("/_update/files/a/b.dll");
  ASSERT_TRUE(r.form.Load());
  // downStat is -1 while a transfer runs; after cancel it must be 0.
  EXPECT_EQ(r.form.downloader.downStat.load(), -1);
  r.form.Command2();  // while a\b.dll is on its way
  EXPECT_TRUE(r.view.ended);
  EXPECT_EQ(r.form.cancelled, -1);
  EXPECT_EQ(r.form.downloader.downStat.load(), 0);
  EXPECT_FALSE(r.Has(r.form.UpdateIni()));
  EXPECT_FALSE(r.Has(r.form.NewVersionIni()));
  // The transfer ends on its own; its end changes nothing.
  r.poster.PumpUntil([&] { return r.poster.ran > 0 && HitCount("/_update/files/a/b.dll") == hits + 1; },
                     std::chrono::seconds(20));
  r.poster.PumpUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_GE(r.poster.ran, 1);
  // The transfer that ended after cancel leaves the old file, the in-progress line and the
  // untouched second line as they were.
  EXPECT_EQ(r.Read("a\\b.dll"), "old a\\b.dll");
  EXPECT_EQ(r.view.lines[0], "a\\b.dll 正在更新中...");
  EXPECT_EQ(r.view.lines[1], "new.dll");
  EXPECT_TRUE(r.view.messages.empty());
  EXPECT_TRUE(r.NoPartFiles());
  EXPECT_EQ(platform::ReadFileBytes(r.form.VersionIni()).value_or(""), version);
}

}  // namespace
