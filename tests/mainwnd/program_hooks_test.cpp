// The main window as the program opens it (OpenMainWindow with the program's
// hooks), on the headless back end: the settings button opens the settings
// window, whose new language relabels the frame and whose refresh (against
// the devservice) rebuilds the node list; the notice check starts over the
// frame, its pay link shows the payment page and its expiry reminder, set on
// the notice worker, makes the connect button show the expiry notice.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

#include "account/endpoints.h"
#include "ci_need.h"
#include "fake_connection.h"
#include "frame_fixture.h"
#include "http/live_service.h"
#include "mainwnd/main_window.h"
#include "mainwnd/program_hooks.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "settings/setting_store.h"
#include "shell/language.h"
#include "shell/paths.h"
#include "ui/controls/button.h"
#include "ui/controls/web_browser.h"
#include "ui/core/backend.h"
#include "ui/core/container.h"
#include "windows/pop_wnd.h"

namespace {

void WriteLng(const std::string& code, const std::vector<std::pair<std::string, std::string>>& texts) {
  std::string table = "[String]\r\n";
  for (const auto& [id, text] : texts) table += id + "=" + text + "\r\n";
  std::string bytes = "\xFF\xFE";
  for (char16_t c : platform::Utf8ToUtf16(table)) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  ASSERT_TRUE(platform::WriteFileBytes(LanguageDir() + code + ".lng", bytes));
}

class ProgramHooks : public FrameTest {
 protected:
  void TearDown() override {
    FrameTest::TearDown();
    ServiceEndpoints().notifyUrl.clear();
  }
  // Pumps this thread until `done` or about five seconds have passed.
  template <class Done>
  bool PumpUntil(Done done) {
    for (int i = 0; i < 500; ++i) {
      drv.Pump();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // The program's quit: closing the frame ends the message loop (and takes
  // the quit message, which would end the next test's modal loops).
  void CloseFrame() {
    frame->Destroy();
    drv.Pump();
    EXPECT_EQ(MainFrameInstance(), nullptr);
    EXPECT_EQ(ui::MessageLoop(), 0);
    EXPECT_FALSE(drv.Stalled());
  }
  // The page a pop-up loads once its timer fired (runs on its thread).
  std::string PageOf(CPopWnd& pop) {
    drv.Paint(pop);  // "windowinit"
    auto* web = dynamic_cast<ui::WebBrowser*>(drv.Find(pop, "notifyweb"));
    if (!web || !drv.FireTimer(pop, CPopWnd::kPageTimer)) return "<no page>";
    const std::vector<std::string> pages = drv.Navigations(*web);
    return pages.empty() ? "<no page>" : pages.back();
  }
};

TEST_F(ProgramHooks, SettingsButtonOpensTheSettingsWindowWhoseLanguageAndRefreshReachTheFrame) {
  if (Live().port == 0) VOLAN_SKIP_OR_FAIL_IN_CI() << "no devservice: " << Live().whyNot;
  Settings().SetPassword("s3cret+/=pw");
  ServiceEndpoints().signInUrl = LiveHost() + "/program_hooks/login.php";
  WriteLng("chs", {{"main_title", "沃兰加速器"}, {"ok", "确定"}});
  frame = OpenMainWindow(AccountReplyOf({NodeRecord("日本", "jp-old", "127.0.0.1")}));
  ASSERT_TRUE(frame);
  drv.Pump();
  EXPECT_TRUE(frame->Hooks().openUrl);
  ASSERT_EQ(frame->RowText(0, "serv_name"), "jp-old");

  ui::WindowWnd* seenParent = nullptr;
  Later([&] {
    ui::WindowWnd* settings = drv.FindWindowByClass("SettingFrame");
    ASSERT_NE(settings, nullptr);
    seenParent = settings->GetOwner();
    EXPECT_TRUE(drv.Click(*settings, "chsopt"));
    EXPECT_TRUE(drv.Click(*settings, "ok"));
  });
  ASSERT_TRUE(drv.Click(*frame, "settingBtn"));
  EXPECT_EQ(seenParent, frame);
  EXPECT_EQ(drv.FindWindowByClass("SettingFrame"), nullptr);
  EXPECT_EQ(TextOf("main_title"), "沃兰加速器");
  // The refresh's reply (the devservice's two nodes) replaces the list.
  EXPECT_TRUE(PumpUntil([&] { return frame->RowText(0, "serv_name") == "东京1"; }))
      << frame->RowText(0, "serv_name");
  EXPECT_EQ(frame->RowText(1, "serv_name"), "LA-2");
  EXPECT_NE(SeenRequest("/program_hooks/login.php").find("field locale=chs"), std::string::npos);
  CloseFrame();
}

TEST_F(ProgramHooks, NoticeCheckRunsOverTheFramePayLinkAndExpiryReminderReachIt) {
  Settings().SaveNoticeStamp(NoticeKind::Expiry, "");
  ServiceEndpoints().notifyUrl = "http://svc.example/notify.php?k";
  const std::string expectedPage =
      "http://svc.example/notify.php?k_expire&p=srvid=5;username=alice;password=;expire=2020-01-01";

  FakeSystem* system = nullptr;
  FrameHooks hooks = ProgramFrameHooks();
  hooks.makeSystem = [&system] {
    auto s = std::make_unique<FakeSystem>();
    s->now = static_cast<std::int64_t>(std::time(nullptr));
    system = s.get();
    return s;
  };
  // The program's seams, without the pause; the pop-up's page is read and
  // its pay link followed on the notice worker, inside the pop-up's loop.
  std::string noticePage;
  std::thread::id noticeThread;
  const auto programStart = hooks.startNotices;
  ASSERT_TRUE(programStart);
  hooks.startNotices = [&](CVolanFrame& f) {
    NoticeSeams seams = ProgramNoticeSeams(f);
    EXPECT_EQ(seams.mainWindow, &f);
    EXPECT_EQ(seams.versionIni, ConfigDir() + "version.ini");
    seams.delayMs = 0;
    seams.show = [&](CPopWnd* pop) {
      noticeThread = std::this_thread::get_id();
      drv.PostTask([&, pop] {
        noticePage = PageOf(*pop);
        auto* web = dynamic_cast<ui::WebBrowser*>(drv.Find(*pop, "notifyweb"));
        ASSERT_NE(web, nullptr);
        EXPECT_TRUE(drv.RequestNewWindow(*web, "inline:pay"));
      });
      return ShowNotice(&f, pop);
    };
    StartNoticeCheck(f, std::move(seams));
  };
  frame = OpenMainWindow("yes|srvtype,vip|expiration,2020-01-01|srvid,5_" +
                             NodeRecord("日本", "jp1", "127.0.0.1"),
                         std::move(hooks));
  ASSERT_TRUE(frame);
  ASSERT_TRUE(frame->Notices());
  ASSERT_TRUE(PumpUntil([&] { return frame->Notices()->WaitDone(0); }));
  EXPECT_TRUE(frame->Notices()->Shown());
  EXPECT_NE(noticeThread, std::this_thread::get_id());
  EXPECT_EQ(noticePage, expectedPage);
  // The pay link reached the frame: payment tab and pane.
  auto* pay = dynamic_cast<ui::Option*>(Find("optPay"));
  ASSERT_NE(pay, nullptr);
  EXPECT_TRUE(pay->IsSelected());
  EXPECT_EQ(dynamic_cast<ui::TabLayout*>(Find("switch"))->GetCurSel(), kPanePay);
  EXPECT_EQ(Settings().VipNotifyDate().rfind("alice_vip_", 0), 0u);

  // The reminder set on the notice worker stops the connection: the
  // program's notice window shows the expiry page instead, on this thread.
  ASSERT_TRUE(drv.Click(*frame, "optZavor"));  // back to the node list
  std::string refusedPage;
  Later([&] {
    ui::WindowWnd* pop = drv.FindWindowByClass("PopWnd");
    ASSERT_NE(pop, nullptr);
    EXPECT_EQ(pop->GetOwner(), frame);
    refusedPage = PageOf(*dynamic_cast<CPopWnd*>(pop));
    EXPECT_TRUE(drv.Click(*pop, "closebtn"));
  });
  ASSERT_TRUE(drv.Click(*frame, "btn_connect"));
  EXPECT_EQ(refusedPage, expectedPage);
  ASSERT_TRUE(system);
  for (int protocol = 0; protocol < 8; protocol += 2) EXPECT_EQ(system->For(protocol).connects, 0);
  CloseFrame();
}

// The frame's window may go while the notice worker is about to show its
// pop-up over it: the frame object stays until that worker is done.
TEST_F(ProgramHooks, AFrameClosedUnderTheNoticeWorkerStaysUntilTheWorkerEnds) {
  Settings().SaveNoticeStamp(NoticeKind::Expiry, "");
  ServiceEndpoints().notifyUrl = "http://svc.example/notify.php?k";
  std::atomic<bool> entered{false}, release{false};
  std::string parentClass;
  FrameHooks hooks = ProgramFrameHooks();
  hooks.makeSystem = [] {
    auto s = std::make_unique<FakeSystem>();
    s->now = static_cast<std::int64_t>(std::time(nullptr));
    return s;
  };
  hooks.startNotices = [&](CVolanFrame& f) {
    NoticeSeams seams = ProgramNoticeSeams(f);
    seams.delayMs = 0;
    seams.show = [&, parent = seams.mainWindow](CPopWnd* pop) {
      entered = true;
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      parentClass = parent->GetWindowClassName();
      return ShowNotice(parent, pop);
    };
    StartNoticeCheck(f, std::move(seams));
  };
  frame = OpenMainWindow("yes|srvtype,vip|expiration,2020-01-01|srvid,5_" +
                             NodeRecord("日本", "jp1", "127.0.0.1"),
                         std::move(hooks));
  ASSERT_TRUE(frame);
  NoticeCheck* check = frame->Notices();
  ASSERT_TRUE(check);
  ASSERT_TRUE(PumpUntil([&] { return entered.load(); }));
  CVolanFrame* held = frame;
  held->Destroy();
  drv.Pump();
  release = true;
  ASSERT_TRUE(PumpUntil([&] { return check->WaitDone(0); }));
  EXPECT_EQ(parentClass, "VolanFrame");
  // The worker is done: nothing holds the frame any more.
  frame = nullptr;
  delete held;
  EXPECT_EQ(MainFrameInstance(), nullptr);
  EXPECT_EQ(ui::MessageLoop(), 0);
}

}  // namespace
