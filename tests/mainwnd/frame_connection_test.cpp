// The main window with its real connection control (scripted connectors):
// the connect button, the connector's events reaching the window from a
// worker thread, the tray icon and balloon of each state, and the exit
// path while connected.
#include <gtest/gtest.h>

#include <thread>

#include "fake_connection.h"
#include "mainwnd/main_window.h"
#include "frame_fixture.h"
#include "shell/language.h"
#include "ui/controls/list.h"

namespace {

// Fixture that reuses FrameTest's driver, recorders and teardown, but opens the window with hooks
// that set no makeConnection, openSettings or showNotice, so only URL opening, quitting and the
// system side are replaced.
class FrameWithControl : public FrameTest {
 protected:
  // Passes no owner to Create because shapedWindow is false, so there is no background window to
  // own the frame; returns nullptr after recording a failure when Create fails.
  CVolanFrame* OpenWithControl(const std::string& reply) {
    // FrameTest::Open puts in a fake side; this one keeps the window's own.
    FrameHooks hooks;
    hooks.openUrl = [this](const std::string& url) { opened.push_back(url); };
    hooks.quit = [this] { ++quits; };
    hooks.shapedWindow = false;
    // The unique_ptr goes back to the window, so `system` only borrows the FakeSystem and is
    // usable only while the frame lives.
    hooks.makeSystem = [this] {
      auto s = std::make_unique<FakeSystem>();
      system = s.get();
      return s;
    };
    frame = new CVolanFrame(reply, std::make_unique<FakeIcmpEchoer>(), std::move(hooks));
    if (!frame->Create(nullptr, "volan", ui::UIWS_OVERLAPPEDWINDOW, 0, 0, 0, 800, 572)) {
      ADD_FAILURE() << "no main window";
      return nullptr;
    }
    frame->ShowMainWindow();
    // Pumping here lets the window finish showing and laying out before the test reads any
    // control.
    drv.Pump();
    return frame;
  }
  // A connector worker reports a step.
  void Report(FakeConnector& c, int state, int event, const std::string& text) {
    // The state is set on another thread and joined, so the change crosses threads the way a
    // connector worker's would; the Pump that follows lets the window's thread handle what that
    // change queued before the test looks.
    std::thread([&] { c.SetState(state, event, text); }).join();
    drv.Pump();
  }

  // Filled by makeSystem while the frame is built; stays null if the window never asks for a
  // system, which is why the tests assert on it first.
  FakeSystem* system = nullptr;
};

// Walks one connection through dialing, connected and dropped, checking the tray icon, balloon
// text, status text, connect button and list mouse state at each step.
TEST_F(FrameWithControl, TrayAndBalloonFollowTheConnection) {
  ASSERT_TRUE(OpenWithControl(AccountReplyOf({NodeRecord("日本", "jp1", "10.0.0.1", "10", "100",
                                                         "PPTP=1723#L2TP=1701#")})));
  ASSERT_TRUE(system);
  EXPECT_EQ(TextOf("curtype"), GetLangText("PPTP"));
  // A fixed protocol: PPTP from the chooser's notification.
  frame->Manager().SendNotify(Find("btnProtocol"), "PPTP");
  ASSERT_TRUE(drv.Click(*frame, "btn_connect"));
  // The connector FakeSystem handed out for the click; its counters show the connect request
  // reached it once.
  FakeConnector& dialer = system->For(0);
  EXPECT_EQ(dialer.connects, 1);
  EXPECT_EQ(frame->ConnectedNodeName, "jp1");
  // While dialing, the button is disabled and the server list ignores mouse input on its rows, but
  // the tray stays idle until a connected event arrives.
  EXPECT_FALSE(Find("btn_connect")->IsEnabled());
  EXPECT_FALSE(dynamic_cast<ui::List*>(Find("serverlist"))->IsMouseChildEnabled());
  EXPECT_EQ(drv.Tray(*frame).icon, kTrayIconIdle);

  Report(dialer, STATE_CONNECTING, EV_PROGRESS, "str_calling");
  EXPECT_EQ(TextOf("vpnstate"), GetLangText("str_calling"));
  // On EV_CONNECTED the balloon is the language text with the node name in brackets, e.g.
  // "...[jp1]", and the button turns into the disconnect button.
  Report(dialer, STATE_CONNECTED, EV_CONNECTED, "str_connect_ok");
  ui::TrayState tray = drv.Tray(*frame);
  EXPECT_EQ(tray.icon, kTrayIconConnected);
  EXPECT_EQ(tray.balloonText, GetLangText("str_connect_ok") + "[jp1]");
  EXPECT_TRUE(Find("btn_connect")->IsEnabled());
  EXPECT_EQ(TextOf("btn_connect"), GetLangText("str_disconnected_btn"));

  // Dropped: idle icon, the break balloon, the window shown.
  frame->ShowWindow(false, false);
  // The window was hidden just before, so the IsVisible check proves that a drop brings it back.
  Report(dialer, STATE_IDLE, EV_DROPPED, "str_connect_break");
  tray = drv.Tray(*frame);
  EXPECT_EQ(tray.icon, kTrayIconIdle);
  EXPECT_EQ(tray.balloonText, GetLangText("str_connect_break"));
  EXPECT_TRUE(frame->IsVisible());
  EXPECT_TRUE(dynamic_cast<ui::List*>(Find("serverlist"))->IsMouseChildEnabled());
  EXPECT_EQ(TextOf("btn_connect"), GetLangText("btn_connect"));
}

// Closing while connected must not quit at once: it disconnects, then waits on TIMER_EXIT_WAIT
// until the connector reports idle.
TEST_F(FrameWithControl, ExitWhileConnectedWaitsForTheConnectorThenQuits) {
  ASSERT_TRUE(OpenWithControl(AccountReplyOf({NodeRecord("日本", "jp1", "10.0.0.1", "10", "100",
                                                         "PPTP=1723#")})));
  frame->Manager().SendNotify(Find("btnProtocol"), "PPTP");
  ASSERT_TRUE(drv.Click(*frame, "btn_connect"));
  FakeConnector& dialer = system->For(0);
  Report(dialer, STATE_CONNECTED, EV_CONNECTED, "str_connect_ok");

  // The box is answered from inside its loop.
  Later([&] { ClickIn("PopBox", "ok"); });
  // SendMessage enters the confirmation box's modal loop, where the task posted by Later clicks
  // "ok"; without that task the call would not return.
  frame->SendMessage(ui::UIMSG_CLOSE);
  EXPECT_EQ(dialer.disconnects, 1);
  EXPECT_TRUE(drv.HasTimer(*frame, TIMER_EXIT_WAIT));
  // One 1500 ms step passes while the connector still reports connected, so the timer fires
  // without quitting.
  drv.AdvanceTime(1500);
  EXPECT_EQ(quits, 0) << "still connected";
  Report(dialer, STATE_DISCONNECTING, EV_DISCONNECTING, "str_disconnecting");
  Report(dialer, STATE_IDLE, EV_DISCONNECTED, "str_un_connected");
  // After the disconnecting and idle reports, the next timer step quits exactly once and the tray
  // icon is gone.
  drv.AdvanceTime(1500);
  EXPECT_EQ(quits, 1);
  EXPECT_FALSE(drv.Tray(*frame).exists);
}

// Opens through OpenMainWindow, which, unlike Open, sets up the shaped background window as the
// frame's owner.
TEST_F(FrameTest, OpenMainWindowShowsTheFrameOnItsBackground) {
  CVolanFrame* opened = OpenMainWindow(AccountReplyOf({NodeRecord("日本", "jp1", "192.0.2.1")}));
  ASSERT_TRUE(opened);
  EXPECT_EQ(MainFrameInstance(), opened);
  drv.Pump();
  EXPECT_TRUE(opened->IsVisible());
  EXPECT_EQ(opened->GetClientRect().Width(), 800);
  ASSERT_TRUE(opened->Shaped());
  EXPECT_EQ(opened->GetOwner(), opened->Shaped()->BackgroundWindow());
  const ui::TrayState tray = drv.Tray(*opened);
  EXPECT_EQ(tray.icon, kTrayIconIdle);
  EXPECT_EQ(tray.balloonText, GetLangText("start"));
  EXPECT_EQ(drv.Find(*opened, "curnode")->GetText(), "jp1");
  opened->Destroy();
  drv.Pump();
  // Destroying the frame clears the MainFrameInstance pointer that pointed at it.
  EXPECT_EQ(MainFrameInstance(), nullptr);
  // Destroying the main window ends the message loop.
  EXPECT_EQ(ui::MessageLoop(), 0);
  EXPECT_FALSE(drv.Stalled());
}

}  // namespace
