// The update-check window on the headless back end, with real checks
// against the devservice's site: what each outcome of the check does.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "account/endpoints.h"
#include "ci_need.h"
#include "http/live_service.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "shell/language.h"
#include "shell/paths.h"
#include "ui/core/control.h"
#include "update_check/auto_updater.h"
#include "update_check/update_checker.h"
#include "windows/windows_fixture.h"

namespace {

namespace fs = std::filesystem;

struct Started {
  std::string program, language;
};

class AutoUpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drv.SetWorkArea({0, 0, 1280, 800});
    drv.SetIdleLimit(3000);
    dir = InstallTestTextsAndSkin();
    fs::create_directories(dir / "config");
    ServiceEndpoints() = Endpoints{};
    owned = std::make_unique<UpdateChecker>(ExeDir(), ConfigDir());
  }
  void TearDown() override {
    for (int i = 0; i < 20 && !drv.Windows().empty(); ++i) {
      drv.Windows().back()->Destroy();
      drv.Pump();
    }
    RemoveTestTextsAndSkin(dir);
  }

  // An installed version.ini whose versionURL is the site's version file
  // `name`, listing the client at the version the site's files compare with.
  void InstallVersionFile(const std::string& name) {
    if (Live().port == 0) VOLAN_SKIP_OR_FAIL_IN_CI() << "no devservice: " << Live().whyNot;
    const std::string service = "http://" + LiveHost();
    ASSERT_TRUE(platform::WriteFileBytes(
        ConfigDir() + "version.ini",
        "[URL]\r\nversionURL=" + EncodeUrlValue(service + "/site/version/" + name) +
            "\r\nloginURL=" + EncodeUrlValue(service + "/login.php") +
            "\r\n[FILES]\r\nvolan.exe=2.0.4.0706\r\n"));
  }

  // Opens the window; its check runs for real on a worker.
  CAutoUpdater* Open() {
    CAutoUpdater::Actions actions;
    actions.openSignIn = [this] { ++signIns; };
    actions.startUpdater = [this](const std::string& program, const std::string& language) {
      started.push_back({program, language});
      return true;
    };
    actions.quit = [this] { ++quits; };
    CAutoUpdater* wnd = CAutoUpdater::Open(Checker(), std::move(actions));
    EXPECT_NE(wnd, nullptr);
    drv.Pump();
    return wnd;
  }

  // Pumps until the check has an outcome (at most 20 s).
  int WaitForOutcome() {
    for (int i = 0; i < 2000; ++i) {
      drv.Pump();
      const int s = Checker().state.load();
      if (s == UPDATE_NEEDED || s == UPDATE_NONE || s == UPDATE_CHECK_FAILED || s == UPDATE_NO_VERSION) {
        return s;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

  // The text of the open message box, "" without one.
  std::string BoxText() {
    ui::WindowWnd* box = drv.FindWindowByClass("PopBox");
    return box ? drv.Find(*box, "text")->GetText() : std::string();
  }

  // Fires the poll timer and, inside the modal box it may open, clicks `button`.
  void PollAnswering(CAutoUpdater& wnd, const char* button, std::string* boxText) {
    Later([this, button, boxText] {
      *boxText = BoxText();
      ui::WindowWnd* box = drv.FindWindowByClass("PopBox");
      ASSERT_NE(box, nullptr);
      EXPECT_TRUE(drv.Click(*box, button));
    });
    ASSERT_TRUE(drv.FireTimer(wnd, TIMER_UPDATE_POLL));
    drv.Pump();
  }
  void Later(std::function<void()> action) { drv.PostTask(std::move(action)); }

  UpdateChecker& Checker() { return *owned; }

  ui::HeadlessDriver drv;
  fs::path dir;
  std::unique_ptr<UpdateChecker> owned;  // made once the folders are set
  int signIns = 0, quits = 0;
  std::vector<Started> started;
};

TEST_F(AutoUpdaterTest, ShowsTheCheckAndAnimatesWhileWaiting) {
  InstallVersionFile("noupdate.ini");
  CAutoUpdater* wnd = Open();
  EXPECT_EQ(drv.Title(*wnd), GetLangText("volanacc"));
  EXPECT_EQ(drv.Find(*wnd, "status")->GetText(), GetLangText("update_check_alert"));
  EXPECT_TRUE(drv.HasTimer(*wnd, TIMER_UPDATE_POLL));
  // One frame: the dot before it goes out, its own comes on (frame 0 after
  // the last one).
  const struct {
    int frame;
    const char* off;
    const char* on;
  } frames[] = {{2, "foreimg2", "foreimg3"}, {5, "foreimg5", "foreimg6"}, {0, "foreimg6", "foreimg1"}};
  for (const auto& f : frames) {
    wnd->SendMessage(ANIMATION_MSG, static_cast<ui::MsgParamW>(f.frame), 0);
    EXPECT_FALSE(drv.Find(*wnd, f.off)->IsVisible()) << f.frame;
    EXPECT_TRUE(drv.Find(*wnd, f.on)->IsVisible()) << f.frame;
  }
  // The animation thread drives the frames by itself.
  auto lit = [&] {
    std::string on;
    for (const char* n : {"foreimg1", "foreimg2", "foreimg3", "foreimg4", "foreimg5", "foreimg6"}) {
      if (drv.Find(*wnd, n)->IsVisible()) on += n;
    }
    return on;
  };
  std::vector<std::string> seen;
  for (int i = 0; i < 100 && seen.size() < 3; ++i) {
    drv.Pump();
    if (seen.empty() || seen.back() != lit()) seen.push_back(lit());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_GE(seen.size(), 3u);
  EXPECT_EQ(WaitForOutcome(), UPDATE_NONE);
}

TEST_F(AutoUpdaterTest, NoUpdateOpensTheSignInWindowInItsPlace) {
  InstallVersionFile("noupdate.ini");
  CAutoUpdater* wnd = Open();
  ASSERT_EQ(WaitForOutcome(), UPDATE_NONE);
  EXPECT_EQ(signIns, 0);
  ASSERT_TRUE(drv.FireTimer(*wnd, TIMER_UPDATE_POLL));
  drv.Pump();
  EXPECT_EQ(signIns, 1);
  EXPECT_EQ(quits, 0);
  EXPECT_EQ(drv.FindWindowByClass("UpdateFrame"), nullptr);
  EXPECT_TRUE(checkDone);
  // The service's version file took the installed one's place, with every
  // address of the site.
  EXPECT_FALSE(platform::PathExists(Checker().NewVersionFile()));
  EXPECT_NE(platform::IniReadString(Checker().VersionFile(), "URL", "notifyURL", ""), "");
  EXPECT_EQ(platform::IniReadString(Checker().VersionFile(), "NOTIFY", "key", ""), "spring");
}

TEST_F(AutoUpdaterTest, OfferedUpdateStartsTheUpdateProgramOnlyWhenAccepted) {
  for (const char* button : {"ok", "closebtn"}) {
    SCOPED_TRACE(button);
    InstallVersionFile("update.ini");
    Checker().state = UPDATE_CHECKING;
    started.clear();
    quits = 0;
    CAutoUpdater* wnd = Open();
    ASSERT_EQ(WaitForOutcome(), UPDATE_NEEDED);
    std::string text;
    PollAnswering(*wnd, button, &text);
    EXPECT_EQ(text, GetLangText("msg_need_update"));
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(signIns, 0);
    if (std::string(button) == "ok") {
      ASSERT_EQ(started.size(), 1u);
      EXPECT_EQ(started[0].program, Checker().UpdaterProgram());
      EXPECT_EQ(started[0].language, CurrentLanguage());
    } else {
      EXPECT_TRUE(started.empty());
    }
    // The files stay for the update program.
    EXPECT_TRUE(platform::PathExists(Checker().NewVersionFile()));
    EXPECT_EQ(platform::IniReadSection(Checker().UpdateFile(), "FILES"),
              (std::vector<std::string>{"a\\b.dll=1.1", "volan.exe=2.0.5"}));
    // Acting once: a later tick does nothing more.
    EXPECT_FALSE(drv.HasTimer(*wnd, TIMER_UPDATE_POLL));
    wnd->SendMessage(ui::UIMSG_TIMER, TIMER_UPDATE_POLL, 0);
    EXPECT_EQ(quits, 1);
    wnd->Destroy();
    drv.Pump();
  }
}

TEST_F(AutoUpdaterTest, FailedCheckSaysSoWithoutWaitingAndGoesOnToSignIn) {
  InstallVersionFile("broken.ini");  // no downloadURL
  CAutoUpdater* wnd = Open();
  ASSERT_EQ(WaitForOutcome(), UPDATE_CHECK_FAILED);
  ASSERT_TRUE(drv.FireTimer(*wnd, TIMER_UPDATE_POLL));
  drv.Pump();
  EXPECT_EQ(BoxText(), GetLangText("msg_checkupdate_err"));
  EXPECT_EQ(signIns, 1);
  EXPECT_EQ(quits, 0);
  EXPECT_EQ(drv.FindWindowByClass("UpdateFrame"), nullptr);
  // The box outlives the update window and goes when answered.
  ui::WindowWnd* box = drv.FindWindowByClass("PopBox");
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(drv.Click(*box, "ok"));
  drv.Pump();
  EXPECT_EQ(drv.FindWindowByClass("PopBox"), nullptr);
}

TEST_F(AutoUpdaterTest, NoVersionFileAtAllEndsTheProgramAfterSayingSo) {
  // No version.ini, and the built-in address answers nothing.
  CAutoUpdater* wnd = Open();
  ASSERT_EQ(WaitForOutcome(), UPDATE_NO_VERSION);
  std::string text;
  PollAnswering(*wnd, "ok", &text);
  EXPECT_EQ(text, GetLangText("msg_no_version"));
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(signIns, 0);
  EXPECT_TRUE(started.empty());
  EXPECT_FALSE(platform::PathExists(Checker().VersionFile()));
}

}  // namespace
