// Windows driven through the headless back end: layout facts, ownership,
// worker-thread modal windows, web panes and the tray as the headless back
// end records them. Input, timers and loops on every back end:
// behaviour_*_test.cpp.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "test_window.h"
#include "ui/core/backend.h"
#include "ui/controls/button.h"
#include "ui/core/container.h"
#include "ui/controls/edit.h"
#include "ui/backend/headless/headless.h"
#include "ui/controls/label.h"
#include "ui/controls/list.h"
#include "ui/controls/web_browser.h"

namespace {

using uitest::TestWindow;

const char* const kLayout = uitest::kFormLayout;

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wnd = std::make_unique<TestWindow>(kLayout);
    ASSERT_TRUE(wnd->Create(nullptr, "test", ui::UIWS_POPUP, 0));
    wnd->ShowWindow();
  }
  void TearDown() override {
    if (wnd) wnd->Destroy();
  }
  ui::HeadlessDriver driver;
  std::unique_ptr<TestWindow> wnd;
};

TEST_F(WindowTest, LayoutFactsAndWindowInitOnce) {
  EXPECT_TRUE(wnd->buildError.empty()) << wnd->buildError;
  EXPECT_EQ(wnd->GetClientRect(), (ui::Rect{0, 0, 400, 300}));
  EXPECT_EQ(wnd->pm.GetCaptionRect(), (ui::Rect{0, 0, 0, 30}));
  EXPECT_EQ(wnd->pm.GetSizeBox(), (ui::Rect{4, 4, 4, 4}));
  EXPECT_EQ(wnd->pm.GetRoundCorner(), (ui::Size{3, 3}));
  EXPECT_EQ(wnd->pm.GetMinInfo(), (ui::Size{200, 100}));
  EXPECT_EQ(wnd->pm.GetFont(0).name, "Sans");
  auto* ok = static_cast<ui::Button*>(wnd->pm.FindControl("ok"));
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->GetFixedHeight(), 30);  // from <Default>
  EXPECT_EQ(ok->GetTextColor(), 0xFF010203u);
  EXPECT_EQ(std::string(ok->GetClass()), "ButtonUI");
  EXPECT_EQ(wnd->Types("windowinit"), std::vector<std::string>{"windowinit:"});
  wnd->ShowWindow(false);
  wnd->ShowWindow(true);
  EXPECT_EQ(wnd->Types("windowinit").size(), 1u);
  // Painting draws the button's text where the layout put it.
  bool drew_ok = false;
  for (const ui::PaintOp& op : driver.Paint(*wnd)) {
    if (op.kind == ui::PaintOp::String && op.text == "OK") {
      drew_ok = true;
      EXPECT_EQ(op.rect, ok->GetPos());
      EXPECT_EQ(op.color, 0xFF010203u);
    }
  }
  EXPECT_TRUE(drew_ok);
}

// What only the headless driver can ask: timers fired on demand and looked
// up, the input method's state, the hit test. The timers, input and loops
// themselves: behaviour_*_test.cpp, on every back end.
TEST_F(WindowTest, TimersOnDemandInputMethodAndHitTest) {
  ui::Control* lab = wnd->pm.FindControl("lab");
  ASSERT_TRUE(wnd->pm.SetTimer(lab, 7, 100));
  driver.AdvanceTime(250);
  EXPECT_EQ(wnd->Types("timer"), (std::vector<std::string>{"timer:lab", "timer:lab"}));
  EXPECT_TRUE(driver.FireControlTimer(*lab, 7));
  EXPECT_EQ(wnd->Types("timer").size(), 3u);
  EXPECT_TRUE(wnd->pm.KillTimer(lab, 7));
  EXPECT_FALSE(driver.FireControlTimer(*lab, 7));
  wnd->SetTimer(1029, 2000);
  EXPECT_TRUE(driver.HasTimer(*wnd, 1029));
  wnd->KillTimer(1029);
  EXPECT_FALSE(driver.HasTimer(*wnd, 1029));
  EXPECT_FALSE(driver.FireTimer(*wnd, 1029));

  // The input method follows the text field.
  EXPECT_FALSE(driver.TextInputActive(*wnd));
  wnd->pm.FindControl("user")->SetFocus();
  EXPECT_TRUE(driver.TextInputActive(*wnd));
  wnd->pm.FindControl("ok")->SetFocus();
  EXPECT_FALSE(driver.TextInputActive(*wnd));

  EXPECT_EQ(driver.HitTest(*wnd, {5, 5}), ui::UIHT_CLIENT);
}

TEST_F(WindowTest, CenteringAndOwnership) {
  driver.SetWorkArea({0, 0, 1000, 700});
  wnd->MoveWindow(100, 50);
  auto* child = new TestWindow("<Window size=\"100,80\"><Container/></Window>");
  child->selfDelete = true;
  ASSERT_TRUE(child->Create(wnd.get(), "", ui::UIWS_POPUP, 0));
  child->CenterWindow();
  EXPECT_EQ(child->GetWindowRect(), (ui::Rect{250, 160, 350, 240}));  // on the owner
  wnd->ShowWindow(false);
  child->CenterWindow();
  EXPECT_EQ(child->GetWindowRect(), (ui::Rect{450, 310, 550, 390}));  // on the work area
  // Too close to the edge: kept inside the work area.
  wnd->ShowWindow(true);
  wnd->MoveWindow(900, 650);
  child->CenterWindow();
  EXPECT_EQ(child->GetWindowRect(), (ui::Rect{900, 620, 1000, 700}));
  // Destroying the owner takes owned windows with it.
  bool deleted = false;
  auto* owned = new TestWindow("<Container/>", &deleted);
  owned->selfDelete = true;
  ASSERT_TRUE(owned->Create(wnd.get(), "", ui::UIWS_POPUP, 0));
  wnd->Destroy();
  EXPECT_TRUE(deleted);
  EXPECT_EQ(driver.FindWindowByClass("TestWindow"), nullptr);
}

}  // namespace

namespace {

// A notice-style pop-up: created and run modally on a worker thread over a
// window of the UI thread, asking that window for something synchronously.
TEST_F(WindowTest, ModalWindowOnAWorkerThreadOverAUiWindow) {
  const uint32_t kShowPayPage = 0x2252;
  std::thread::id pay_handled_on;
  wnd->onMessage = [&](uint32_t msg, ui::MsgParamW, ui::MsgParamL) {
    if (msg == kShowPayPage) pay_handled_on = std::this_thread::get_id();
    return false;
  };
  std::atomic<bool> done{false};
  std::atomic<bool> owner_disabled_during{false};
  int result = 0;
  std::thread worker([&] {
    ui::HeadlessDriver& local = driver;  // acts on this thread's queue
    auto* pop = new TestWindow(kLayout);
    pop->selfDelete = true;
    pop->onNotify = [&, pop](ui::NotifyMsg& m) {
      if (m.type == "click" && m.sender->GetName() == "ok") {
        owner_disabled_during = !wnd->IsEnabled();
        wnd->SendMessage(kShowPayPage);  // waits for the UI thread
        pop->Close(1);
      }
    };
    if (pop->Create(wnd.get(), "", ui::UIWS_POPUP, ui::UIWS_EX_TOOLWINDOW)) {
      local.PostTask([&local, pop] { local.Click(*pop, "ok"); });
      result = pop->ShowModal();
    }
    done = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done && std::chrono::steady_clock::now() < deadline) {
    driver.Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  worker.join();
  driver.Pump();
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(owner_disabled_during.load());
  EXPECT_TRUE(wnd->IsEnabled());
  EXPECT_EQ(pay_handled_on, std::this_thread::get_id());
}

TEST_F(WindowTest, WebBrowserNavigatesAndAsksItsHandler) {
  uitest::TestWindow page(
      "<Window size=\"300,200\"><TabLayout name=\"switch\"><Container/>"
      "<WebBrowser name=\"payweb\"/></TabLayout></Window>");
  ASSERT_TRUE(page.Create(nullptr, "", ui::UIWS_POPUP, 0));
  auto* web = static_cast<ui::WebBrowser*>(page.pm.FindControl("payweb"));
  ASSERT_NE(web, nullptr);
  web->NavigateUrl("about:blank");
  web->NavigateUrl("http://127.0.0.1/pay?x=1&p=abc");
  EXPECT_EQ(driver.Navigations(*web),
            (std::vector<std::string>{"about:blank", "http://127.0.0.1/pay?x=1&p=abc"}));
  EXPECT_EQ(web->GetUrl(), "http://127.0.0.1/pay?x=1&p=abc");
  // Without a handler a new window is refused.
  EXPECT_TRUE(driver.RequestNewWindow(*web, "http://example.invalid/"));
  struct Handler : ui::WebBrowserEventHandler {
    bool NewWindow(ui::WebBrowser*, const std::string& url) override {
      asked.push_back(url);
      return url.rfind("inline:", 0) == 0;
    }
    std::vector<std::string> asked;
  } handler;
  web->SetWebBrowserEventHandler(&handler);
  EXPECT_TRUE(driver.RequestNewWindow(*web, "inline:credit"));
  EXPECT_FALSE(driver.RequestNewWindow(*web, "http://127.0.0.1/other"));
  EXPECT_EQ(handler.asked, (std::vector<std::string>{"inline:credit", "http://127.0.0.1/other"}));

  // The native view follows its page of the tab layout.
  page.ShowWindow();
  auto* tabs = static_cast<ui::TabLayout*>(page.pm.FindControl("switch"));
  tabs->SelectItem(1);
  driver.Paint(page);
  EXPECT_TRUE(driver.WebViewShown(*web));
  EXPECT_EQ(web->GetPos(), (ui::Rect{0, 0, 300, 200}));
  tabs->SelectItem(0);
  driver.Paint(page);
  EXPECT_FALSE(driver.WebViewShown(*web));
  page.Destroy();
}

TEST_F(WindowTest, TrayIconMenuAndEvents) {
  const uint32_t kTrayMsg = 1024;
  std::vector<ui::MsgParamL> tray_events;
  wnd->onMessage = [&](uint32_t msg, ui::MsgParamW, ui::MsgParamL l) {
    if (msg == kTrayMsg) tray_events.push_back(l);
    return msg == kTrayMsg;
  };
  EXPECT_FALSE(driver.TrayEvent(*wnd, ui::UIMSG_LBUTTONDBLCLK));  // no icon yet
  {
    std::unique_ptr<ui::TrayIcon> tray = ui::GetBackend().CreateTrayIcon(*wnd, kTrayMsg);
    tray->SetIcon(127);
    tray->SetToolTip("volan");
    tray->ShowBalloon("volan", "connected");
    EXPECT_EQ(driver.Tray(*wnd).icon, 127);
    EXPECT_EQ(driver.Tray(*wnd).balloonText, "connected");
    tray->HideBalloon();
    EXPECT_EQ(driver.Tray(*wnd).balloonText, "");
    const ui::MenuItems items = {{14, "Show"}, {13, "About"}};
    tray->SetMenu(items);
    EXPECT_EQ(driver.Tray(*wnd).menu, items);
    EXPECT_FALSE(driver.TrayMenuChoose(*wnd, 99));  // not an item
    // A choice arrives later, as a message, never as a return value.
    ASSERT_TRUE(driver.TrayMenuChoose(*wnd, 13));
    EXPECT_TRUE(tray_events.empty());
    driver.Pump();
    EXPECT_EQ(tray_events, std::vector<ui::MsgParamL>{ui::UIMSG_COMMAND});
    EXPECT_TRUE(driver.TrayEvent(*wnd, ui::UIMSG_RBUTTONDOWN));
    EXPECT_EQ(tray_events, (std::vector<ui::MsgParamL>{ui::UIMSG_COMMAND, ui::UIMSG_RBUTTONDOWN}));
  }
  EXPECT_FALSE(driver.Tray(*wnd).exists);  // gone with its object
  EXPECT_FALSE(driver.TrayEvent(*wnd, ui::UIMSG_LBUTTONDBLCLK));
}

}  // namespace

namespace {

// Two UI threads sending to each other: the waiting sender answers what is
// sent to its own windows meanwhile, so neither locks up.
}  // namespace
