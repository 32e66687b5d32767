// The connect controls driving real OpenVPN tunnels in the lab: the test
// thread plays the window thread (a small loop that handles the posted event
// message and the reconnect timer), the connectors come from the registry.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "ci_need.h"
#include "mainwnd/connection_control.h"
#include "mainwnd/fake_connection.h"
#include "mainwnd/node_list_model.h"
#include "tunnel_fixture.h"
#include "vpn/connector_registry.h"

namespace {

using namespace tunnel_test;
using Clock = std::chrono::steady_clock;

// The recording view with a message queue and timers, as a window has.
class LoopView : public RecordingView {
 public:
  void PostVpnEvent() override {
    RecordingView::PostVpnEvent();
    std::lock_guard<std::mutex> hold(lock_);
    posted_ = true;
    wake_.notify_all();
  }
  void SetTimer(int id, int ms) override {
    RecordingView::SetTimer(id, ms);
    due_[id] = Clock::now() + std::chrono::milliseconds(ms);
  }
  void KillTimer(int id) override {
    RecordingView::KillTimer(id);
    due_.erase(id);
  }

  // Runs the window's loop until `done` holds or `limit` passed.
  template <typename F>
  bool RunUntil(ConnectionControl& control, F done, std::chrono::seconds limit) {
    const auto end = Clock::now() + limit;
    while (!done()) {
      if (Clock::now() > end) return false;
      {
        std::unique_lock<std::mutex> hold(lock_);
        wake_.wait_for(hold, std::chrono::milliseconds(50), [&] { return posted_; });
        posted_ = false;
      }
      control.DeliverVpnEvents();
      for (auto it = due_.begin(); it != due_.end();) {
        const int id = it->first;
        if (Clock::now() < it->second) {
          ++it;
          continue;
        }
        it->second = Clock::now() + std::chrono::milliseconds(timers[id]);
        control.OnTimer(id);  // may kill it
        it = due_.lower_bound(id + 1);
      }
    }
    return true;
  }

 private:
  std::mutex lock_;
  std::condition_variable wake_;
  bool posted_ = false;
  std::map<int, Clock::time_point> due_;
};

NodeRow LabNode(const std::string& connType) {
  return ReadNodeRow(std::string("area,美国|nasname,lab|IP,") + lab::kServerAddress +
                     "|info,x|allow,1|onlineusers,1|maxusers,10|connecttype," + connType);
}

class ControlTunnelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Lab()) VOLAN_SKIP_OR_FAIL_IN_CI() << LabUnavailable();
    app_ = Lab()->Dir() + "app/";
    InitPathsFrom(app_ + "volan");
    ResetLog();
    // The shipped template, with a keep-alive short enough that a dead
    // server is noticed within seconds.
    std::string templ =
        lab::ReadText(std::string(VOLAN_SOURCE_DIR) + "/resources/openvpn/template_linux.ovpn");
    ASSERT_FALSE(templ.empty());
    templ = Replace(Replace(templ, "\nping 10\n", "\nping 1\n"), "ping-exit 60", "ping-exit 4");
    ASSERT_TRUE(lab::WriteText(OpenVpnDir() + "template.ovpn", templ));
    ASSERT_TRUE(lab::WriteText(OpenVpnDir() + "ca.crt", lab::ReadText(Lab()->Dir() + "pki/ca.crt")));
    Settings().SetUsername(lab::kUser);
    Settings().SetPassword(lab::kPassword);
    Settings().SetReconn(true);
    system_ = MakeConnectionSystem();
    control_ = std::make_unique<ConnectionControl>(view_, *system_, model_);
  }

  void TearDown() override {
    if (!control_) return;
    if (control_->PrepareExit())
      view_.RunUntil(*control_, [&] { return !control_->Busy(); }, std::chrono::seconds(20));
    control_->DetachFromConnectors();
    control_.reset();
    DestroyConnectors();
    EXPECT_TRUE(Eventually([] { return !TunnelDevicePresent(); }, std::chrono::seconds(10)))
        << "an OpenVPN client outlived its test";
  }

  bool Connected() { return control_->IsConnected() && view_.trayIcon == kTrayIconConnected; }
  std::string OpenVpnLog() { return lab::ReadText(app_ + "openvpn.log"); }
  int LogCount(const std::string& what) {
    const std::string log = lab::ReadText(LogFile());
    int n = 0;
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
    return n;
  }

  std::string app_;
  LoopView view_;
  NodeListModel model_;
  std::unique_ptr<ConnectionSystem> system_;
  std::unique_ptr<ConnectionControl> control_;
};

TEST_F(ControlTunnelTest, DropIsFollowedByAnAutomaticReconnect) {
  lab::LabServer server(*Lab(), false);
  std::string why;
  ASSERT_TRUE(server.Start(&why)) << why;
  ASSERT_TRUE(control_->SelectNode(0, LabNode("OVPN-UDP=" + server.Port() + "#")));
  ASSERT_TRUE(control_->OnProtocolNotify("OVPN-UDP", ProtocolSender::Chooser));
  control_->OnConnectClick();
  ASSERT_TRUE(view_.RunUntil(*control_, [&] { return Connected(); }, std::chrono::seconds(30)))
      << OpenVpnLog();
  EXPECT_EQ(lab::Run({"/usr/bin/ping", "-c", "1", "-W", "3", server.TunnelAddress()}), 0);
  EXPECT_EQ(control_->ReconnectCount(), 0);

  // The node goes away: the drop is shown and the reconnect is due in 3 s.
  server.Kill();
  ASSERT_TRUE(view_.RunUntil(*control_, [&] { return view_.timers.count(TIMER_RECONNECT) == 1; },
                             std::chrono::seconds(40)))
      << OpenVpnLog();
  EXPECT_EQ(view_.balloons.back(), "str_connect_break /show");
  EXPECT_EQ(view_.timers[TIMER_RECONNECT], 3000);
  EXPECT_EQ(control_->StatusId(), "str_un_connected");
  EXPECT_FALSE(view_.locked);

  // It comes back; the reconnect finds it.
  ASSERT_TRUE(server.Start(&why)) << why;
  ASSERT_TRUE(view_.RunUntil(*control_, [&] { return Connected(); }, std::chrono::seconds(60)))
      << OpenVpnLog();
  EXPECT_EQ(control_->ReconnectCount(), 0);
  EXPECT_EQ(LogCount("lab | VPN_TYPE 2 | ROUTE_TYPE 0"), 2);
  EXPECT_EQ(lab::Run({"/usr/bin/ping", "-c", "1", "-W", "3", server.TunnelAddress()}), 0);
}

TEST_F(ControlTunnelTest, AutoWalkGoesOnPastAClosedPort) {
  lab::LabServer server(*Lab(), false);
  std::string why;
  ASSERT_TRUE(server.Start(&why)) << why;
  // The walk starts at the second entry: TCP to a port nobody listens on,
  // then UDP to the server.
  ASSERT_TRUE(control_->SelectNode(
      0, LabNode("OVPN-TCP+=11999#OVPN-TCP=11999#OVPN-UDP=" + server.Port() + "#")));
  EXPECT_FALSE(control_->ManualProtocol());
  control_->OnConnectClick();
  EXPECT_EQ(control_->ProtocolIndex(), 3);
  EXPECT_EQ(view_.curtype, "OVPN-TCP(AUTO2)");
  ASSERT_TRUE(view_.RunUntil(*control_, [&] { return Connected(); }, std::chrono::seconds(120)))
      << OpenVpnLog();
  EXPECT_EQ(control_->ProtocolIndex(), 2);
  EXPECT_EQ(view_.curtype, "OVPN-UDP(AUTO2)");
  EXPECT_FALSE(control_->AutoInProgress());
  EXPECT_EQ(LogCount("lab | VPN_TYPE 3 | ROUTE_TYPE 0"), 1);
  EXPECT_EQ(LogCount("lab | VPN_TYPE 2 | ROUTE_TYPE 0"), 1);
  // The failure of the first step was shown and logged.
  EXPECT_EQ(LogCount("str_connect_failed"), 1);
  EXPECT_EQ(view_.error, "");
  EXPECT_EQ(lab::Run({"/usr/bin/ping", "-c", "1", "-W", "3", server.TunnelAddress()}), 0);
}

}  // namespace
