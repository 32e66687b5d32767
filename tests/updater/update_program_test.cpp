// The real update program on the X display (CI runs Xvfb), against the
// devservice's update tree: a deployment folder with the program, the skin
// and a stand-in client that records its start. Screenshots go to the build
// folder's screenshots/.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "account/endpoints.h"
#include "ci_need.h"
#include "http/live_service.h"
#include "http/test_dir.h"
#include "platform/fs.h"
#include "platform/sha256.h"
#include "update_check/update_checker.h"

// Passed to posix_spawn so the update program inherits the test's environment, including DISPLAY.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Polls `done` every 50 ms; returns false once the deadline has passed while `done` is still
// false.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// Runs a shell command and returns its standard output with trailing newlines and spaces removed;
// if the pipe cannot be opened the result is empty, which callers read as nothing found.
std::string Output(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// The first visible X window of WM_CLASS `cls`, waiting up to 20 s.
std::string FindWindow(const char* cls) {
  std::string id = Output(std::string("timeout 20 xdotool search --sync --onlyvisible --class ") +
                          cls + " 2>/dev/null");
  // xdotool may print several window ids, one per line, because only trailing newlines were
  // trimmed; the first id is kept.
  return id.substr(0, id.find('\n'));
}

// Without --sync the search runs once, so this reports whether a visible window of the class
// exists at this moment.
bool Shown(const char* cls) {
  return !Output(std::string("xdotool search --onlyvisible --class ") + cls + " 2>/dev/null").empty();
}

void Screenshot(const std::string& window, const std::string& name) {
  const fs::path dir = fs::path(VOLAN_BINARY_DIR) / "screenshots";
  fs::create_directories(dir);
  // The command's result is ignored, so a failed capture does not fail the test.
  std::system(("import -window " + window + " " + (dir / (name + ".png")).string()).c_str());
}

// Clicks a client point of the window.
void ClickAt(const std::string& window, int x, int y) {
  // Moves the pointer to the point relative to the window, waits 0.2 s, then clicks the left
  // button.
  std::system(("xdotool mousemove --window " + window + " " + std::to_string(x) + " " +
               std::to_string(y) + " sleep 0.2 click 1")
                  .c_str());
}

// A throwaway program folder with copies of the update program and the skin plus a shell script as
// the client; `pid` is the spawned update program, or 0 when it was never started or has been
// reaped.
struct Deployment {
  TestProgramDir dir;
  pid_t pid = 0;

  Deployment() {
    const std::string d = dir.Path();
    fs::copy_file(VOLAN_UPDATE_PROGRAM, d + "update");
    fs::copy_file(std::string(VOLAN_BINARY_DIR) + "/skin.dll", d + "skin.dll");
    // The stand-in client: records that it started, and with what.
    const std::string client = d + "volan";
    EXPECT_TRUE(platform::WriteFileBytes(
        client, "#!/bin/sh\necho \"started $*\" > \"$(dirname \"$0\")/client_started\"\n"));
    // The script must be executable for the update program to start it.
    chmod(client.c_str(), 0755);
  }
  ~Deployment() {
    // waitpid with WNOHANG returns 0 while the child still runs; only then is it killed and
    // reaped, so no update program outlives the test.
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  std::string Config(const std::string& f) const { return dir.Path() + "config/" + f; }
  std::string Read(const std::string& f) const {
    return platform::ReadFileBytes(dir.Path() + f).value_or("<none>");
  }
  // The client's update check against `scenario` leaves the work list.
  void Check(const std::string& scenario, const std::string& files) {
    const std::string service = "http://" + LiveHost();
    // URLs are stored encoded with EncodeUrlValue; the versionURL points at the scenario's
    // version.ini on the local service, and the [FILES] lines are the ones the test passes.
    std::string ini = "[URL]\r\nversionURL=" +
                      EncodeUrlValue(service + "/_update/" + scenario + "/version.ini") +
                      "\r\nloginURL=" + EncodeUrlValue(service + "/login.php") + "\r\n[FILES]\r\n" +
                      files;
    fs::create_directories(dir.Path() + "config");
    EXPECT_TRUE(platform::WriteFileBytes(Config("version.ini"), ini));
    fs::create_directories(dir.Path() + "a");
    // An existing a/b.dll with known content lets tests see whether it gets replaced.
    EXPECT_TRUE(platform::WriteFileBytes(dir.Path() + "a/b.dll", "old a\\b.dll"));
    // The client's own update check writes the work list and config/new_version.ini that the
    // update program then reads.
    UpdateChecker checker(dir.Path(), dir.Path() + "config/");
    checker.RunUpdateCheck();
    ASSERT_EQ(checker.state.load(), UPDATE_NEEDED);
  }
  void Start() {
    const std::string program = dir.Path() + "update";
    std::vector<std::string> args{program, "chs"};
    // argv must end with a null pointer and points into `args`, which stays alive across the
    // spawn; "chs" is the language argument.
    std::vector<char*> argv{args[0].data(), args[1].data(), nullptr};
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  }
  // The program's exit status once it ended within `limit`, else -1.
  int Exit(std::chrono::milliseconds limit) {
    int status = 0;
    // waitpid returns the pid once the child has ended and reaps it, so `pid` is cleared to keep
    // the destructor from waiting on it again.
    if (!WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit)) return -1;
    pid = 0;
    // -2 marks an end by signal rather than a normal exit.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
  }
};

// Client points of the buttons in the window's layouts.
constexpr int kFinishX = 274, kCancelX = 364, kButtonsY = 310;  // updater.xml, 420x340
constexpr int kOkX = 304, kOkY = 150;                           // ok.xml, 360x180

class UpdateProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without a display or the X tools the update window cannot be driven at all.
    if (!std::getenv("DISPLAY")) VOLAN_SKIP_OR_FAIL_IN_CI() << "needs an X display";
    if (Output("command -v xdotool").empty() || Output("command -v import").empty())
      VOLAN_SKIP_OR_FAIL_IN_CI() << "needs xdotool and imagemagick (scripts/install-deps.sh)";
    // A port of 0 means the local service did not start, and whyNot says why.
    ASSERT_NE(Live().port, 0) << Live().whyNot;
  }
};

TEST_F(UpdateProgram, FetchesTheFilesPromotesTheVersionFileAndStartsTheClient) {
  Deployment d;
  // The check against the "current" scenario must report UPDATE_NEEDED for these version lines, or
  // the test stops.
  d.Check("current", "volan.exe=2.0.4\r\nupdate.exe=1.1\r\na\\b.dll=1.0\r\n");
  const std::string newVersion = d.Read("config/new_version.ini");
  ASSERT_NE(newVersion, "<none>");
  d.Start();
  const std::string wnd = FindWindow("UpdateForm");
  ASSERT_FALSE(wnd.empty()) << "no update window";
  // Every file in, then the version file promoted.
  ASSERT_TRUE(WaitFor([&] { return d.Read("config/version.ini") == newVersion; }, 30s));
  EXPECT_EQ(d.Read("new.dll"), "new library 1.0\n");
  EXPECT_EQ(d.Read("volan.exe"), "volan client 2.0.5\n");
  EXPECT_NE(d.Read("a/b.dll"), "old a\\b.dll");
  EXPECT_FALSE(platform::PathExists(d.Config("update.ini")));
  EXPECT_FALSE(platform::PathExists(d.Config("new_version.ini")));
  std::this_thread::sleep_for(300ms);  // the last line's repaint
  Screenshot(wnd, "update_program_done");
  // "完成" starts the client (the stand-in) and ends.
  ClickAt(wnd, kFinishX, kButtonsY);
  // The finish click must end the program with status 0 within 10 s.
  EXPECT_EQ(d.Exit(10s), 0);
  ASSERT_TRUE(WaitFor([&] { return d.Read("client_started") != "<none>"; }, 10s));
  // "started " followed by nothing shows the client was started without arguments.
  EXPECT_EQ(d.Read("client_started"), "started \n");
}

TEST_F(UpdateProgram, AFailedRunSaysSoKeepsTheOldFilesAndCancelEnds) {
  Deployment d;
  // In the "fail" scenario a listed file fails to transfer, so the message box of class
  // UpdateMessage appears instead of completion.
  d.Check("fail", "volan.exe=2.0.4\r\na\\b.dll=1.0\r\n");
  const std::string version = d.Read("config/version.ini");
  d.Start();
  const std::string box = FindWindow("UpdateMessage");
  ASSERT_FALSE(box.empty()) << "no failure message";
  std::this_thread::sleep_for(300ms);
  Screenshot(box, "update_program_failed");
  ClickAt(box, kOkX, kOkY);
  ASSERT_TRUE(WaitFor([&] { return !Shown("UpdateMessage"); }, 10s));
  // A 0 ms limit checks once that the program is still running after the message was dismissed.
  EXPECT_EQ(d.Exit(0ms), -1) << "the window stays after the message";
  // After a failure the old version file stays, and both work files are removed.
  EXPECT_EQ(d.Read("config/version.ini"), version);
  EXPECT_FALSE(platform::PathExists(d.Config("update.ini")));
  EXPECT_FALSE(platform::PathExists(d.Config("new_version.ini")));
  // Neither the failing file nor the client file listed after it was written.
  EXPECT_EQ(d.Read("fail.dll"), "<none>");
  EXPECT_EQ(d.Read("volan.exe"), "<none>");
  // "取消" ends without starting the client.
  ClickAt(FindWindow("UpdateForm"), kCancelX, kButtonsY);
  EXPECT_EQ(d.Exit(10s), 0);
  EXPECT_EQ(d.Read("client_started"), "<none>");
}

TEST_F(UpdateProgram, CancelDuringATransferEndsAndLeavesNoPartOfIt) {
  Deployment d;
  // The work list is written by hand instead of by a check, so the download base can point at the
  // stalling endpoint.
  fs::create_directories(d.dir.Path() + "config");
  // The service holds the answer back for 3 s.
  ASSERT_TRUE(platform::WriteFileBytes(
      d.Config("update.ini"), "[URL]\r\ndownloadURL=" +
                                  EncodeUrlValue("http://" + LiveHost() + "/_x/stall/3000") +
                                  "\r\n[FILES]\r\nbytes\\10\\x.dll=1\r\n"));
  // new_version.ini and version.ini differ, so a promotion that should not happen would show.
  ASSERT_TRUE(platform::WriteFileBytes(d.Config("new_version.ini"), "[FILES]\r\nx=2\r\n"));
  ASSERT_TRUE(platform::WriteFileBytes(d.Config("version.ini"), "[FILES]\r\nx=1\r\n"));
  d.Start();
  const std::string wnd = FindWindow("UpdateForm");
  ASSERT_FALSE(wnd.empty()) << "no update window";
  std::this_thread::sleep_for(300ms);
  Screenshot(wnd, "update_program_fetching");
  // The cancel click comes while the answer is still held back.
  ClickAt(wnd, kCancelX, kButtonsY);
  EXPECT_EQ(d.Exit(10s), 0);
  EXPECT_FALSE(platform::PathExists(d.Config("update.ini")));
  EXPECT_FALSE(platform::PathExists(d.Config("new_version.ini")));
  EXPECT_EQ(d.Read("config/version.ini"), "[FILES]\r\nx=1\r\n");
  std::this_thread::sleep_for(3s);  // past the stall: a late body is never written
  EXPECT_EQ(d.Read("bytes/10/x.dll"), "<none>");
  // Neither the target nor its .part file may exist after cancel.
  EXPECT_FALSE(platform::PathExists(d.dir.Path() + "bytes/10/x.dll.part"));
  EXPECT_EQ(d.Read("client_started"), "<none>");
}

TEST_F(UpdateProgram, WithoutAWorkListOrWithAStrangeArgumentItEndsAtOnce) {
  Deployment d;
  d.Start();  // no config/update.ini
  EXPECT_EQ(d.Exit(10s), 0);
  // A real work list now exists, so the next exit code reflects only the bad argument.
  d.Check("current", "volan.exe=2.0.4\r\n");
  const std::string program = d.dir.Path() + "update";
  std::vector<std::string> args{program, "../x"};
  std::vector<char*> argv{args[0].data(), args[1].data(), nullptr};
  ASSERT_EQ(posix_spawn(&d.pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  // An unknown language argument such as "../x" ends the program with status 2, and the work list
  // is left in place.
  EXPECT_EQ(d.Exit(10s), 2);
  EXPECT_TRUE(platform::PathExists(d.Config("update.ini")));
}

}  // namespace
