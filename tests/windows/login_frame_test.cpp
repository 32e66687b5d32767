// The sign-in window on the headless back end, signing in against the
// devservice: checks before any traffic, the remembered account, the check
// boxes, automatic sign-in, a refusal, and the two account pages.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "account/endpoints.h"
#include "account/login_client.h"
#include "ci_need.h"
#include "fakes/fake_secret_places.h"
#include "http/live_service.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "settings/setting_store.h"
#include "shell/language.h"
#include "shell/paths.h"
#include "ui/controls/button.h"
#include "ui/controls/edit.h"
#include "windows/login_frame.h"
#include "windows_fixture.h"

namespace {

namespace fs = std::filesystem;

class LoginFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The work area and idle limit are fixed here; InstallTestTextsAndSkin returns the temporary
    // folder that holds texts, skin and config.
    drv.SetWorkArea({0, 0, 1280, 800});
    drv.SetIdleLimit(3000);
    dir = InstallTestTextsAndSkin();
    // The shipped texts in all three languages.
    for (const char* code : {"eng", "chs", "cht"}) {
      fs::copy_file(fs::path(VOLAN_SOURCE_DIR) / "resources/language" / (std::string(code) + ".lng"),
                    dir / "language" / (std::string(code) + ".lng"),
                    fs::copy_options::overwrite_existing);
    }
    LoadLanguage("eng");
    fs::create_directories(dir / "config");
    // Resets the endpoints so a login URL set by an earlier test does not leak into this one.
    ServiceEndpoints() = Endpoints{};
    SettingStore& s = Settings();
    // Every test starts with no remembered account and both check boxes off.
    s.SetUsername("");
    s.SetPassword("");
    s.SetAutoLogin(false);
    s.SetRememberPw(false);
  }
  void TearDown() override {
    // Destroys leftover windows newest first, pumping after each one. The cap of 20 keeps a window
    // that refuses to close from hanging teardown.
    for (int i = 0; i < 20 && !drv.Windows().empty(); ++i) {
      drv.Windows().back()->Destroy();
      drv.Pump();
    }
    // Waits for the password's protection, which reads the fake places.
    Settings().Clear();
    RemoveTestTextsAndSkin(dir);
  }

  // The service's site as version.ini names it, and its login URL as the
  // update check leaves it.
  void PointAtService() {
    // Without a reachable devservice, the test is skipped locally or fails in CI.
    if (Live().port == 0) VOLAN_SKIP_OR_FAIL_IN_CI() << "no devservice: " << Live().whyNot;
    const std::string site = "http://" + LiveHost();
    // version.ini stores the URLs in their encoded form. The endpoints keep the login URL both
    // without a scheme and in its stored, encoded form.
    ASSERT_TRUE(platform::IniWriteString(ConfigDir() + "version.ini", "URL", "site",
                                         EncodeUrlValue(site)));
    ASSERT_TRUE(platform::IniWriteString(ConfigDir() + "version.ini", "URL", "loginURL",
                                         EncodeUrlValue(site + "/login.php")));
    ServiceEndpoints().localLoginUrl = LiveHost() + "/login.php";
    ServiceEndpoints().localLoginUrlStored = EncodeUrlValue(site + "/login.php");
  }

  CLoginFrame* Open() {
    // The reply handler records every successful reply and the page opener records every URL; both
    // report success. A pump lets the frame finish opening.
    CLoginFrame* frame = CLoginFrame::Open(
        [this](const std::string& reply) {
          replies.push_back(reply);
          return true;
        },
        TheLoginClient(),
        [this](const std::string& url) {
          pages.push_back(url);
          return true;
        });
    EXPECT_NE(frame, nullptr);
    drv.Pump();
    return frame;
  }

  std::string Text(CLoginFrame& f, const char* name) { return drv.Find(f, name)->GetText(); }
  bool Checked(CLoginFrame& f, const char* name) {
    // Assumes the named control is an Option; the cast is not checked.
    return static_cast<ui::Option*>(drv.Find(f, name))->IsSelected();
  }
  bool LoginEnabled(CLoginFrame& f) { return drv.Find(f, "login_btn")->IsEnabled(); }

  // Pumps this thread's queue until `done` holds (the sign-in worker's
  // notifications wait for it) or 15 s passed.
  bool PumpUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 1500; ++i) {
      drv.Pump();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  ui::HeadlessDriver drv;
  fs::path dir;
  ScopedSecretPlaces secrets;  // a remembered password never reaches the user's keyring
  // Replies passed to the success handler and pages opened, in order.
  std::vector<std::string> replies, pages;
};

TEST_F(LoginFrameTest, ChecksNameAndPasswordBeforeSending) {
  CLoginFrame* f = Open();
  const struct {
    const char* name;  // nullptr: the placeholder stays
    const char* password;
    const char* message;
  } cases[] = {
      {"", "abcdef", "msg_username_null"},
      {nullptr, "abcdef", "msg_username_null"},
      {"abcde", "", "msg_pwd_null"},
      {"abcd", "abcdef", "username_short"},
      {"abcde", "abcde", "password_short"},
      {"abc", "abc", "username_pw_short"},
      {"ab_cde", "abcdef", "illegal_username"},
      {"ab@cde", "abcdef", "illegal_username"},
      {"张三abcde", "abcdef", "illegal_username"},
      {"abcde", "abc def", "illegal_password"},
      {"a_bcde", "a_bcdef", "illegal_username_pwd"},
  };
  // Each case sets both fields, clears the tip and clicks sign-in. The tip must show that case's
  // message, and the button must stay enabled because nothing was sent.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name ? c.name : "<placeholder>") + " / " + c.password);
    // The language's placeholder text is treated as an empty name.
    drv.Find(*f, "username_edit")->SetText(c.name ? c.name : GetLangText("username"));
    drv.Find(*f, "pwd_edit")->SetText(c.password);
    drv.Find(*f, "tips")->SetText("");
    ASSERT_TRUE(drv.Click(*f, "login_btn"));
    drv.Pump();
    EXPECT_EQ(Text(*f, "tips"), GetLangText(c.message));
    EXPECT_TRUE(LoginEnabled(*f));
  }
  // Nothing was stored or sent.
  EXPECT_EQ(Settings().Username(), "");
  EXPECT_TRUE(replies.empty());
  // The shortest values that pass.
  EXPECT_EQ(CLoginFrame::ValidateCredentials("abcde", "abc123"), "");
  EXPECT_EQ(CLoginFrame::ValidateCredentials("ABCDE", "ABC123"), "");
}

TEST_F(LoginFrameTest, PlaceholderCountsAsEmptyInEveryLanguage) {
  for (const char* code : {"eng", "chs", "cht"}) {
    SCOPED_TRACE(code);
    // Each language's placeholder must count as empty, not only the English one.
    LoadLanguage(code);
    CLoginFrame* f = Open();
    EXPECT_EQ(drv.Title(*f), GetLangText("volanacc"));
    EXPECT_EQ(Text(*f, "username_edit"), GetLangText("username"));
    EXPECT_EQ(Text(*f, "login_btn"), GetLangText("login_btn"));
    EXPECT_EQ(drv.Find(*f, "pwd_edit")->GetText(), "");
    drv.Find(*f, "pwd_edit")->SetText("abcdef");
    ASSERT_TRUE(drv.Click(*f, "login_btn"));
    drv.Pump();
    EXPECT_EQ(Text(*f, "tips"), GetLangText("msg_username_null"));

    // Focus empties the placeholder; leaving the field empty brings it back.
    ASSERT_TRUE(drv.Click(*f, "username_edit"));
    EXPECT_EQ(Text(*f, "username_edit"), "");
    ASSERT_TRUE(drv.Click(*f, "pwd_edit"));
    EXPECT_EQ(Text(*f, "username_edit"), GetLangText("username"));
    // The frame is destroyed before the next language opens a new one.
    f->Destroy();
    drv.Pump();
  }
}

TEST_F(LoginFrameTest, RememberedAccountFillsTheFieldsWithoutSigningIn) {
  Settings().SetUsername("carol");
  Settings().SetPassword("carol2026");
  Settings().SetRememberPw(true);
  CLoginFrame* f = Open();
  EXPECT_EQ(Text(*f, "username_edit"), "carol");
  EXPECT_EQ(Text(*f, "pwd_edit"), "carol2026");
  // The remembered password is filled in while still masked.
  EXPECT_TRUE(static_cast<ui::Edit*>(drv.Find(*f, "pwd_edit"))->IsPasswordMode());
  EXPECT_TRUE(Checked(*f, "remeberbox"));
  EXPECT_FALSE(Checked(*f, "autologbox"));
  EXPECT_EQ(Text(*f, "tips"), "");
  EXPECT_TRUE(LoginEnabled(*f));
  // The fields say what they take (the library does not show control
  // tool tips near the pointer yet).
  EXPECT_EQ(drv.Find(*f, "username_edit")->GetToolTip(), GetLangText("username_tip"));
  EXPECT_EQ(drv.Find(*f, "pwd_edit")->GetToolTip(), GetLangText("password_tip"));
}

TEST_F(LoginFrameTest, CaptionBandMovesTheWindowAndTheEdgesResizeIt) {
  CLoginFrame* f = Open();
  EXPECT_EQ(f->GetWindowRect().Width(), 800);
  EXPECT_EQ(f->GetWindowRect().Height(), 572);
  // At 800 pixels wide, the top band is a caption except over the buttons near its right end.
  // Points 2 pixels from an edge resize the window.
  const struct {
    ui::Point at;
    int answer;
  } cases[] = {
      {{200, 20}, ui::UIHT_CAPTION},  // over the brand panel
      {{600, 20}, ui::UIHT_CAPTION},
      {{780, 20}, ui::UIHT_CLIENT},   // close button
      {{740, 20}, ui::UIHT_CLIENT},   // minimise button
      {{600, 200}, ui::UIHT_CLIENT},
      {{2, 2}, ui::UIHT_TOPLEFT},
      {{2, 300}, ui::UIHT_LEFT},
      {{798, 570}, ui::UIHT_BOTTOMRIGHT},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(drv.HitTest(*f, c.at), c.answer) << c.at.x << "," << c.at.y;
  }
}

TEST_F(LoginFrameTest, CheckBoxesAndTheirCaptionsKeepBothFlagsInStep) {
  // Each step: a click, then remember / auto (boxes and settings agree).
  const struct {
    const char* click;
    bool remember, automatic;
  } steps[] = {
      {"autologbox", true, true},    // auto sign-in needs the password
      {"remeberbox", false, false},  // forgetting it ends auto sign-in
      {"remepwd_lab", true, false},
      {"auto_lab", true, true},
      {"auto_lab", true, false},
      {"auto_lab", true, true},
      {"remepwd_lab", false, false},
      {"remeberbox", true, false},
      {"autologbox", true, true},
      {"autologbox", true, false},
  };
  CLoginFrame* f = Open();
  for (const auto& s : steps) {
    SCOPED_TRACE(s.click);
    ASSERT_TRUE(drv.Click(*f, s.click));
    drv.Pump();
    EXPECT_EQ(Checked(*f, "remeberbox"), s.remember);
    EXPECT_EQ(Checked(*f, "autologbox"), s.automatic);
    EXPECT_EQ(Settings().RememberPw(), s.remember);
    EXPECT_EQ(Settings().AutoLogin(), s.automatic);
  }
}

TEST_F(LoginFrameTest, TypedAccountSignsInAndOpensTheMainWindow) {
  PointAtService();
  CLoginFrame* f = Open();
  // Remember is ticked before typing, so the stored password must survive the sign-in.
  ASSERT_TRUE(drv.Click(*f, "remeberbox"));
  ASSERT_TRUE(drv.Click(*f, "username_edit"));
  // Typed text goes to the focused field; Tab moves focus from the name to the password.
  drv.TypeText(*f, "carol");
  drv.PressKey(*f, ui::UIVK_TAB);
  drv.TypeText(*f, "carol2026");
  drv.PressKey(*f, ui::UIVK_RETURN);  // in the password field: sign in
  // The button stays disabled while the sign-in is running.
  EXPECT_FALSE(LoginEnabled(*f));
  ASSERT_TRUE(PumpUntil([&] { return !replies.empty(); })) << Text(*f, "tips");
  // rfind from position 0 returning 0 is a prefix check: the reply must begin with this accepted
  // answer.
  EXPECT_EQ(replies[0].rfind("yes|srvtype,free|expiration,2027-01-31 00:00:00|srvid,15_", 0), 0u)
      << replies[0];
  // After success the frame closes itself and clears its instance pointer.
  EXPECT_TRUE(PumpUntil([&] { return drv.FindWindowByClass("LoginFrame") == nullptr; }));
  EXPECT_EQ(LoginFrameInstance, nullptr);
  EXPECT_EQ(Settings().Username(), "carol");
  EXPECT_EQ(Settings().Password(), "carol2026");
  EXPECT_TRUE(Settings().RememberPw());
  // Auto sign-in stays off because only remember was ticked.
  EXPECT_FALSE(Settings().AutoLogin());
}

TEST_F(LoginFrameTest, AutoSignInStartsWithoutAClick) {
  PointAtService();
  Settings().SetUsername("carol");
  Settings().SetPassword("carol2026");
  Settings().SetRememberPw(true);
  Settings().SetAutoLogin(true);
  // With a remembered password and auto sign-in on, opening the frame alone starts the sign-in.
  Open();
  ASSERT_TRUE(PumpUntil([&] { return !replies.empty(); }));
  EXPECT_EQ(replies[0].rfind("yes|", 0), 0u);
  EXPECT_TRUE(PumpUntil([&] { return drv.FindWindowByClass("LoginFrame") == nullptr; }));
}

TEST_F(LoginFrameTest, RefusalShowsTheServiceMessageAndAllowsAnotherTry) {
  PointAtService();
  CLoginFrame* f = Open();
  drv.Find(*f, "username_edit")->SetText("daveo");
  drv.Find(*f, "pwd_edit")->SetText("dave2026");
  ASSERT_TRUE(drv.Click(*f, "login_btn"));
  // A refusal shows the failure text, a colon and the service's own message, and no reply reaches
  // the success handler.
  const std::string refused = GetLangText("str_logfailed") + ":账号已过期";
  ASSERT_TRUE(PumpUntil([&] { return Text(*f, "tips") == refused; })) << Text(*f, "tips");
  EXPECT_TRUE(LoginEnabled(*f));
  EXPECT_TRUE(replies.empty());
  EXPECT_EQ(drv.FindWindowByClass("LoginFrame"), f);

  // A login URL that answers nothing: the failure has no message.
  ServiceEndpoints().localLoginUrl = "127.0.0.1:" + std::to_string(ClosedPort()) + "/login.php";
  drv.Find(*f, "username_edit")->SetText("carol");
  drv.Find(*f, "pwd_edit")->SetText("carol2026");
  ASSERT_TRUE(drv.Click(*f, "login_btn"));
  const std::string failed = GetLangText("str_logfailed") + ":";
  ASSERT_TRUE(PumpUntil([&] { return Text(*f, "tips") == failed; })) << Text(*f, "tips");
  EXPECT_TRUE(LoginEnabled(*f));
}

TEST_F(LoginFrameTest, RegisterAndLostPasswordOpenTheServicePages) {
  PointAtService();
  CLoginFrame* f = Open();
  ASSERT_TRUE(drv.Click(*f, "register_lab"));
  ASSERT_TRUE(drv.Click(*f, "getpwd_lab"));
  const std::string site = "http://" + LiveHost();
  ASSERT_EQ(pages.size(), 2u);
  // The register page carries the refer value from the settings. Both pages are built on the site
  // named in version.ini, which also becomes the endpoints' siteUrl.
  EXPECT_EQ(pages[0], site + "/member.php?mod=register&fromuid=" + Settings().Refer());
  EXPECT_EQ(pages[1], site + "/member.php?mod=logging&action=login&viewlostpw=1");
  EXPECT_EQ(ServiceEndpoints().siteUrl, site);
  // The service's pages behind both are checked with the service (tests/http).
}

}  // namespace
