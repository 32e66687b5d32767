// Service notices: the choice and its pacing by the stored stamps, the page
// address, and the pop-up shown modally on the notice's own thread over a
// main window (headless back end).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs.h"
#include "platform/text.h"
#include "settings/date_helpers.h"
#include "settings/setting_store.h"
#include "temp_dir.h"
#include "ui/controls/web_browser.h"
#include "ui/core/control.h"
#include "windows/notice_check.h"
#include "windows/pop_wnd.h"
#include "windows_fixture.h"

namespace {

// A fixed clock for every choice: the day text and ten o'clock on that day. Because of that hour,
// expiry distances below come out in whole hours.
const char kToday[] = "2026-12-13";
const int64_t kNow = ParseDateTime("2026-12-13 10:00:00");

// Builds a version file body with a URL section and a NOTIFY section. The four arguments are
// pasted in raw, so an empty argument gives an empty value line.
std::string Notify(const std::string& display, const std::string& key, const std::string& frequency,
                   const std::string& title) {
  return "[URL]\r\nnotifyURL=x\r\n[NOTIFY]\r\ndisplay=" + display + "\r\nkey=" + key +
         "\r\nfrequency=" + frequency + "\r\ntitle=" + title + "\r\n";
}

// The version file as UTF-16LE with a BOM, which the wide profile calls read
// as such on every system (a file without one is in the ANSI code page).
std::string Utf16File(const std::string& utf8) {
  // Writes the little-endian byte order mark, then each UTF-16 unit low byte first.
  std::string bytes = "\xFF\xFE";
  for (char16_t c : platform::Utf8ToUtf16(utf8)) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

TEST(NoticeChoice, ByTheVersionFileTheAccountAndTheStoredStamps) {
  struct Case {
    const char* what;
    std::string ini;
    NoticeAccount account;
    NoticeStamps stamps;
    std::string title, key, kind, stamp;
    bool reminder;
  };
  const std::string ad = Notify("1", "spring", "day", "春季活动");
  const NoticeAccount free{"free", "", "7"};
  const NoticeAccount vip{"vip", "2026-12-20", "7"};
  // Worked rows: a day ad stored yesterday is shown and restamped for today, but stored today it
  // yields to the upgrade notice for a free account. For vip, now is ten o'clock, so an end three
  // days later at nine is 71 hours away and reminds, at ten it is 72 hours and does not, and a
  // bare date is read as midnight, 62 hours away.
  const Case cases[] = {
      {"ad, day, stored yesterday", ad, free, {"u_spring_2026-12-12", "", ""},
       "春季活动", "spring", "ads", "u_spring_2026-12-13", false},
      {"ad, day, shown today: the upgrade notice instead", ad, free, {"u_spring_2026-12-13", "", ""},
       kUpgradeTitle, "become_vip", "free", "u_free_2026-12-13", false},
      {"ad, once, same user and key another day", Notify("1", "spring", "once", "T"), vip,
       {"u_spring_2026-01-01", "", ""}, "", "", "", "", false},
      {"ad, once, another user stored", Notify("1", "spring", "once", "T"), vip,
       {"w_spring_2026-12-13", "", ""}, "T", "spring", "ads", "u_spring_2026-12-13", false},
      {"ad, once, another key stored", Notify("1", "spring", "once", "T"), vip,
       {"u_autumn_2026-12-13", "", ""}, "T", "spring", "ads", "u_spring_2026-12-13", false},
      {"ad, once, nothing stored", Notify("1", "spring", "once", "T"), vip, {}, "T", "spring", "ads",
       "u_spring_2026-12-13", false},
      {"ad, empty frequency", Notify("1", "spring", "", "T"), free, {}, kUpgradeTitle,
       "become_vip", "free", "u_free_2026-12-13", false},
      {"ad, frequency 'week'", Notify("1", "spring", "week", "T"), vip, {}, "", "", "", "", false},
      {"ad with an empty title suppresses the account notices", Notify("1", "k", "day", ""), free,
       {}, "", "k", "ads", "u_k_2026-12-13", false},
      {"display 0", Notify("0", "spring", "day", "T"), free, {}, kUpgradeTitle, "become_vip",
       "free", "u_free_2026-12-13", false},
      {"display ' 1' is not 1", Notify("11", "spring", "day", "T"), NoticeAccount{"x", "", ""}, {},
       "", "", "", "", false},
      {"no NOTIFY section, free, shown today", "", free, {"", "u_free_2026-12-13", ""}, "", "", "",
       "", false},
      {"no version file at all, free", "<none>", free, {"", "u_free_2026-12-12", ""},
       kUpgradeTitle, "become_vip", "free", "u_free_2026-12-13", false},
      {"vip ending in 71 hours", "", {"vip", "2026-12-16 09", "7"}, {}, kExpiryTitle, "expire",
       "vip", "u_vip_2026-12-13", true},
      {"vip ending in 72 hours", "", {"vip", "2026-12-16 10", "7"}, {}, "", "", "", "", false},
      {"vip ended an hour ago", "", {"vip", "2026-12-13 09", "7"}, {}, kExpiryTitle, "expire",
       "vip", "u_vip_2026-12-13", true},
      {"vip, bare date: midnight, 62 hours", "", {"vip", "2026-12-16", "7"}, {}, kExpiryTitle,
       "expire", "vip", "u_vip_2026-12-13", true},
      {"vip, far away", "", vip, {}, "", "", "", "", false},
      {"vip, unreadable date", "", {"vip", "soon", "7"}, {}, "", "", "", "", false},
      {"vip, reminded today", "", {"vip", "2026-12-13 09", "7"}, {"", "", "u_vip_2026-12-13"}, "",
       "", "", "", false},
      {"vip, reminded yesterday", "", {"vip", "2026-12-13 09", "7"}, {"", "", "u_vip_2026-12-12"},
       kExpiryTitle, "expire", "vip", "u_vip_2026-12-13", true},
      {"another account kind", "", {"VIP", "2026-12-13 09", "7"}, {}, "", "", "", "", false},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string ini = dir.File("version.ini");
    std::error_code ec;
    std::filesystem::remove(platform::U8Path(ini), ec);
    if (c.ini != "<none>") {
      ASSERT_TRUE(platform::WriteFileBytes(ini, Utf16File(c.ini)));
    }
    // The user is fixed to "u", which matches the first field of the stamps.
    const NoticeChoice got = ChooseNotice(ini, c.account, "u", c.stamps, kToday, kNow);
    EXPECT_EQ(got.title, c.title);
    EXPECT_EQ(got.key, c.key);
    EXPECT_EQ(got.kind, c.kind);
    EXPECT_EQ(got.stamp, c.stamp);
    EXPECT_EQ(got.expiryReminder, c.reminder);
  }
}

// The day frequency shows unless the stored stamp matches the current one exactly. The once
// frequency hides whenever the stored stamp has the same user and key, whatever its day. Every
// other frequency, including the empty one and a capitalised Day, never shows.
TEST(NoticeChoice, FrequencyRule) {
  struct Case {
    const char *frequency, *current, *stored;
    bool show;
  };
  const Case cases[] = {
      {"day", "u_k_2026-12-13", "u_k_2026-12-12", true},
      {"day", "u_k_2026-12-13", "u_k_2026-12-13", false},
      {"day", "u_k_2026-12-13", "u_k_2026-12-13x", true},
      {"day", "u_k_2026-12-13", "", true},
      {"once", "u_k_2026-12-13", "u_k_2020-01-01", false},
      {"once", "u_k_2026-12-13", "v_k_2026-12-13", true},
      {"once", "u_k_2026-12-13", "u_j_2026-12-13", true},
      {"once", "u_k_2026-12-13", "", true},
      {"once", "u_k_2026-12-13", "garbage", true},
      // Names with "_" compare whole: a user "a_b" with key "k" is not user
      // "a" with key "b".
      {"once", "a_b_k_2026-12-13", "a_b_k_2026-01-01", false},
      {"once", "a_b_k_2026-12-13", "a_b_j_2026-12-13", true},
      {"", "u_k_2026-12-13", "", false},
      {"Day", "u_k_2026-12-13", "", false},
      {"always", "u_k_2026-12-13", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NoticeFrequencyAllows(c.frequency, c.current, c.stored), c.show)
        << c.frequency << " " << c.current << " / " << c.stored;
  }
}

// An empty base gives no address. The kind is appended after an underscore, and non-empty
// parameters follow after "&p=".
TEST(NoticeChoice, PageAddress) {
  EXPECT_EQ(BuildNoticeUrl("", "expire", "srvid=1"), "");
  EXPECT_EQ(BuildNoticeUrl("http://s/notify.php?id", "expire", ""), "http://s/notify.php?id_expire");
  EXPECT_EQ(BuildNoticeUrl("http://s/n", "become_vip", "a=1"), "http://s/n_become_vip&p=a=1");
  // Fields are joined by ';'. Inside a value, ';' becomes %3B, '=' becomes %3D, '&' becomes %26
  // and the space becomes %20, as the expiry shows.
  const NoticeAccount acc{"vip", "2026-12-16 09", "7"};
  // A value cannot end its field or add another.
  EXPECT_EQ(NoticeParameters(acc, "u;password=x", "p&w;d", true),
            "srvid=7;username=u%3Bpassword%3Dx;password=p%26w%3Bd;expire=2026-12-16%2009");
  // Over plain http the password stays home.
  EXPECT_EQ(NoticeParameters(acc, "u", "secret", false),
            "srvid=7;username=u;password=;expire=2026-12-16%2009");
}

// A main window on the test thread that records the payment request.
class MainStandIn : public RecordingWnd {
 public:
  MainStandIn() : RecordingWnd("<Window size=\"600,400\"><VerticalLayout/></Window>") {}
  std::string GetWindowClassName() const override { return "MainStandIn"; }
  std::atomic<int> payRequests{0};

 protected:
  ui::MsgResult HandleMessage(uint32_t msg, ui::MsgParamW w, ui::MsgParamL l) override {
    // The payment request is counted and answered with 0 here, so it never reaches the recording
    // base.
    if (msg == WM_SHOW_PAYPAGE) {
      ++payRequests;
      return 0;
    }
    return RecordingWnd::HandleMessage(msg, w, l);
  }
};

// A full-run fixture: a shown main window, settings for user u with a stored password, an upgrade
// stamp from the day before the fixed today, and a page opener hook that records addresses.
class NoticeRun : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    ASSERT_TRUE(main.Create(nullptr, "volan", ui::UIWS_POPUP, 0, 0, 0, 600, 400));
    main.ShowWindow();
    settings.LoadFromText("[Setting]\r\nusername=u\r\nfree_notify_date=u_free_2026-12-12\r\n");
    settings.SetPassword("pw");
    // NoticePageOpener is a global hook that may run on the pop-up's thread, so the list is
    // guarded by the mutex.
    NoticePageOpener() = [this](const std::string& url) {
      std::lock_guard<std::mutex> lock(m);
      opened.push_back(url);
      return true;
    };
  }
  void TearDown() override {
    // Reset before the fixture is torn down, because the hook captures this.
    NoticePageOpener() = nullptr;
    main.Destroy();
    WindowsTest::TearDown();
  }
  // Pins today and now to the fixed clock, drops the start delay and counts expiry reminders. The
  // account kind and expiration decide which notice the chooser lands on.
  NoticeSeams Seams(const std::string& srvtype, const std::string& expiration) {
    NoticeSeams s;
    s.mainWindow = &main;
    s.setExpiryReminder = [this] { ++reminders; };
    s.account = {srvtype, expiration, "7"};
    s.versionIni = ini.File("version.ini");
    s.notifyUrl = "https://svc/notify.php?k";
    s.settings = &settings;
    s.delayMs = 0;
    s.today = [] { return std::string(kToday); };
    s.now = [] { return kNow; };
    return s;
  }
  // Waits for the worker, answering what it sends to the main window.
  bool Finish(NoticeCheck& check) {
    // Pumps the main thread between 10 ms waits, for up to 500 rounds, so that what the worker
    // sends to the main window is answered while it runs.
    for (int i = 0; i < 500; ++i) {
      drv.Pump();
      if (check.WaitDone(10)) return true;
    }
    return false;
  }

  MainStandIn main;
  TempDir ini;  // the config folder: version.ini and config.ini
  SettingStore settings{ini.File("config.ini")};
  std::atomic<int> reminders{0};
  std::mutex m;
  std::vector<std::string> opened;
};

TEST_F(NoticeRun, ThePopUpRunsOnItsOwnThreadAndTheStampIsWrittenWhenItCloses) {
  NoticeSeams s = Seams("vip", "2026-12-14");
  std::thread::id popThread;
  std::vector<std::string> navigations;
  std::string title, windowTitle;
  // The show seam runs on the worker thread. It records that thread, queues its checks to run
  // inside the modal loop, then shows the pop-up modally.
  s.show = [&](CPopWnd* pop) {
    popThread = std::this_thread::get_id();
    // Runs inside the pop-up's modal loop, on its thread.
    drv.PostTask([&, pop] {
      drv.Paint(*pop);  // "windowinit"
      auto* web = dynamic_cast<ui::WebBrowser*>(drv.Find(*pop, "notifyweb"));
      ASSERT_NE(web, nullptr);
      // The navigation list read after this timer holds the blank page followed by the notice
      // address.
      EXPECT_TRUE(drv.FireTimer(*pop, CPopWnd::kPageTimer));
      navigations = drv.Navigations(*web);
      title = drv.Find(*pop, "title")->GetText();
      windowTitle = drv.Title(*pop);
      EXPECT_TRUE(pop->GetOwner() == &main);
      // A link opens in the browser and the pop-up stays.
      EXPECT_TRUE(drv.RequestNewWindow(*web, "https://svc/more"));
      EXPECT_TRUE(pop->IsWindow());
      EXPECT_TRUE(drv.Click(*pop, "closebtn"));
    });
    return ShowNotice(&main, pop);
  };
  NoticeCheck check(s);
  check.Start();
  ASSERT_TRUE(Finish(check));
  // The pop-up ran on a thread other than the test thread.
  EXPECT_NE(popThread, std::this_thread::get_id());
  EXPECT_TRUE(check.Shown());
  EXPECT_EQ(title, kExpiryTitle);
  EXPECT_EQ(windowTitle, "");  // created without caption text
  EXPECT_EQ(reminders.load(), 1);
  // The base gets "_expire", then "&p=" and the joined fields. This expiration has no space, so
  // nothing in it is encoded.
  EXPECT_EQ(navigations,
            (std::vector<std::string>{"about:blank",
                                      "https://svc/notify.php?k_expire&p=srvid=7;username=u;"
                                      "password=pw;expire=2026-12-14"}));
  EXPECT_EQ(opened, std::vector<std::string>{"https://svc/more"});
  EXPECT_EQ(main.payRequests.load(), 0);
  EXPECT_EQ(settings.VipNotifyDate(), "u_vip_2026-12-13");
  // Stored in the file at once: a second check the same day shows nothing.
  SettingStore reread(settings.File());
  reread.Load();
  EXPECT_EQ(reread.VipNotifyDate(), "u_vip_2026-12-13");
  NoticeCheck again(Seams("vip", "2026-12-14"));
  again.Start();
  ASSERT_TRUE(Finish(again));
  EXPECT_FALSE(again.Shown());
  EXPECT_EQ(again.Choice().title, "");
}

TEST_F(NoticeRun, ThePayLinkAsksTheMainWindowAndCloses) {
  NoticeSeams s = Seams("free", "");
  s.show = [&](CPopWnd* pop) {
    drv.PostTask([&, pop] {
      drv.Paint(*pop);
      auto* web = dynamic_cast<ui::WebBrowser*>(drv.Find(*pop, "notifyweb"));
      ASSERT_NE(web, nullptr);
      EXPECT_TRUE(drv.RequestNewWindow(*web, "inline:pay"));  // sent while the main thread pumps
    });
    return ShowNotice(&main, pop);
  };
  NoticeCheck check(s);
  check.Start();
  ASSERT_TRUE(Finish(check));
  EXPECT_TRUE(check.Shown());
  EXPECT_EQ(main.payRequests.load(), 1);
  // The pay link goes to the main window and never reaches the page opener.
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(reminders.load(), 0);
  // The upgrade stamp moves from yesterday to today once the pop-up closes.
  EXPECT_EQ(settings.FreeNotifyDate(), "u_free_2026-12-13");
}

TEST_F(NoticeRun, StopClosesTheShownPopUpAndAPopUpThatCannotShowWritesNoStamp) {
  {
    NoticeSeams s = Seams("free", "");
    // The flag is set from inside the modal loop, so once it flips the pop-up is showing and Stop
    // meets a live window.
    std::atomic<bool> up{false};
    s.show = [&](CPopWnd* pop) {
      drv.PostTask([&] { up = true; });
      return ShowNotice(&main, pop);
    };
    NoticeCheck check(s);
    check.Start();
    for (int i = 0; i < 500 && !up; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(up);
    check.Stop();  // the main window goes away
    ASSERT_TRUE(Finish(check));
    EXPECT_TRUE(check.Shown());
  }
  {
    // Clears the upgrade stamp so the upgrade notice is chosen again, and the check below can see
    // whether anything was written.
    settings.SaveNoticeStamp(NoticeKind::Upgrade, "");
    NoticeSeams s = Seams("free", "");
    // This seam deletes the pop-up and reports failure, so Shown stays false and no stamp is
    // saved.
    s.show = [](CPopWnd* pop) {
      delete pop;
      return false;
    };
    NoticeCheck check(s);
    check.Start();
    ASSERT_TRUE(Finish(check));
    EXPECT_FALSE(check.Shown());
    EXPECT_EQ(settings.FreeNotifyDate(), "");
  }
  {
    // A long pause ended by Stop: nothing shown, nothing stored.
    NoticeSeams s = Seams("free", "");
    // A 60 s delay is far beyond Finish's rounds, so a pass shows that Stop cut the pause short.
    s.delayMs = 60000;
    NoticeCheck check(s);
    check.Start();
    check.Stop();
    ASSERT_TRUE(Finish(check));
    EXPECT_FALSE(check.Shown());
    EXPECT_EQ(settings.FreeNotifyDate(), "");
  }
  {
    // Stop while the worker is still choosing: no expiry reminder comes
    // after it, since the main window may be gone once Stop has returned.
    NoticeSeams s = Seams("vip", "2026-12-14");
    std::atomic<bool> choosing{false}, stopped{false};
    // The today seam holds the chooser for up to two seconds, until Stop has returned, so that
    // Stop lands in the middle of the choice.
    s.today = [&] {
      choosing = true;
      for (int i = 0; i < 2000 && !stopped; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return std::string(kToday);
    };
    NoticeCheck check(s);
    check.Start();
    for (int i = 0; i < 2000 && !choosing; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(choosing);
    check.Stop();
    stopped = true;
    ASSERT_TRUE(Finish(check));
    EXPECT_EQ(reminders.load(), 0);
    EXPECT_FALSE(check.Shown());
  }
}

}  // namespace
