// The service notice on GTK under X: the pop-up runs on the notice's own
// thread over a main window of the main thread, shows its page, and answers
// real clicks (close button; a page link to the payment page). Needs an X
// display (CI starts Xvfb): without one the tests fail. A screenshot goes
// to the build folder's screenshots/.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "platform/fs.h"
#include "settings/date_helpers.h"
#include "settings/setting_store.h"
#include "temp_dir.h"
#include "ui/backend/gtk/gtk_backend_linux.h"
#include "ui/core/control.h"
#include "ui/core/window_registry.h"
#include "windows/notice_check.h"
#include "windows/pop_wnd.h"
#include "gtk_windows_fixture.h"

namespace {

class PayRecorder : public RecordingWnd {
 public:
  PayRecorder() : RecordingWnd("<Window size=\"640,480\"><VerticalLayout bkcolor=\"#FFEEEEEE\"/></Window>") {}
  std::atomic<int> payRequests{0};

 protected:
  ui::MsgResult HandleMessage(uint32_t msg, ui::MsgParamW w, ui::MsgParamL l) override {
    if (msg == WM_SHOW_PAYPAGE) {
      ++payRequests;
      return 0;
    }
    return RecordingWnd::HandleMessage(msg, w, l);
  }
};

class NoticeGtkTest : public GtkWindowsFixture {
 protected:
  void SetUp() override {
    GtkWindowsFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(main.Create(nullptr, "volan", ui::UIWS_POPUP, 0, 100, 100, 640, 480));
    main.ShowWindow();
    settings.LoadFromText("[Setting]\r\nusername=u\r\n");
    // A page whose whole area is a link to the payment page.
    page = cfg.File("notice.html");
    ASSERT_TRUE(platform::WriteFileBytes(
        page, "<html><body style='margin:0;background:#FFE9A8'>"
              "<a href='inline:pay' target='_blank' style='display:block;width:100%;height:100vh;"
              "font:24px sans-serif'>Upgrade now</a></body></html>"));
  }
  // The page loads and the worker's window comes up slowly: more time.
  static bool WaitFor(const std::function<bool()>& ok, int ms = 10000) { return uitest::WaitForGtk(ok, ms); }
  static std::string Output(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
      char buf[256];
      while (fgets(buf, sizeof buf, p)) out += buf;
      pclose(p);
    }
    return out.substr(0, out.find('\n'));
  }
  NoticeSeams Seams() {
    NoticeSeams s;
    s.mainWindow = &main;
    s.account = {"free", "", "7"};
    s.versionIni = cfg.File("version.ini");
    s.notifyUrl = "file://" + page + "?x";
    s.settings = &settings;
    s.delayMs = 0;
    return s;
  }
  // The pop-up's X window, once it is shown.
  std::string PopUpWindow() {
    std::string id;
    WaitFor([&] {
      id = Output("xdotool search --onlyvisible --class PopWnd 2>/dev/null");
      return !id.empty();
    });
    return id;
  }
  void Click(const std::string& window, int x, int y) {
    std::system(("xdotool mousemove --window " + window + " " + std::to_string(x) + " " +
                 std::to_string(y) + " click 1 >/dev/null 2>&1")
                    .c_str());
  }

  PayRecorder main;
  TempDir cfg;
  SettingStore settings{cfg.File("config.ini")};
  std::string page;
};

TEST_F(NoticeGtkTest, ThePopUpShowsItsPageAndItsCloseButtonEndsIt) {
  NoticeCheck check(Seams());
  check.Start();
  const std::string pop = PopUpWindow();
  ASSERT_FALSE(pop.empty()) << "no notice pop-up";
  WaitFor([] { return false; }, 1500);  // the page loads
  const auto shots = std::filesystem::path(VOLAN_BINARY_DIR) / "screenshots";
  std::filesystem::create_directories(shots);
  std::system(("import -window " + pop + " " + (shots / "notice_popup.png").string()).c_str());
  Click(pop, 480 - 18, 18);  // closebtn, right end of the caption band
  ASSERT_TRUE(WaitFor([&] { return check.WaitDone(0); }));
  EXPECT_TRUE(check.Shown());
  EXPECT_EQ(main.payRequests.load(), 0);
  EXPECT_EQ(settings.FreeNotifyDate(), "u_free_" + TodayText());
}

TEST_F(NoticeGtkTest, APayLinkInThePageAsksTheMainWindowAndClosesThePopUp) {
  NoticeCheck check(Seams());
  check.Start();
  const std::string pop = PopUpWindow();
  ASSERT_FALSE(pop.empty()) << "no notice pop-up";
  WaitFor([] { return false; }, 1500);
  Click(pop, 240, 200);  // the link fills the page
  ASSERT_TRUE(WaitFor([&] { return check.WaitDone(0); }));
  EXPECT_EQ(main.payRequests.load(), 1);
  EXPECT_TRUE(check.Shown());
}

}  // namespace
