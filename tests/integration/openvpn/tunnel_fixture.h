#pragma once
// The fixture of the tunnel tests: the lab's program folder with the shipped
// Linux template, the lab user's credentials, and an OpenVPN connector with
// an observer. The test process runs in the lab's client namespace.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "connector_events.h"
#include "lab_run.h"
#include "settings/setting_store.h"
#include "shell/log.h"
#include "shell/paths.h"
#include "tunnel_env.h"
#include "tunnel_lab.h"
#include "vpn/open_vpner.h"

namespace tunnel_test {

using std::chrono::seconds;




// Polls `test` for up to `limit`.
template <typename F>
bool Eventually(F test, seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (test()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return test();
}

inline std::string Replace(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

inline bool TunnelDevicePresent() {
  std::string out;
  lab::Run({"/usr/sbin/ip", "-o", "link", "show", "type", "tun"}, &out);
  return out.find("tun") != std::string::npos;
}

class TunnelTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (!Lab()) GTEST_SKIP() << LabUnavailable();
    app_ = Lab()->Dir() + "app/";
    InitPathsFrom(app_ + "volan");
    ResetLog();
    // The shipped template, with a keep-alive short enough that a dead UDP
    // server is noticed within seconds.
    std::string templ =
        lab::ReadText(std::string(VOLAN_SOURCE_DIR) + "/resources/openvpn/template_linux.ovpn");
    ASSERT_FALSE(templ.empty());
    templ = Replace(Replace(templ, "\nping 10\n", "\nping 1\n"), "ping-exit 60", "ping-exit 4");
    ASSERT_TRUE(lab::WriteText(OpenVpnDir() + "template.ovpn", templ));
    ASSERT_TRUE(lab::WriteText(OpenVpnDir() + "ca.crt",
                               lab::ReadText(Lab()->Dir() + "pki/ca.crt")));
    Settings().SetUsername(lab::kUser);
    Settings().SetPassword(lab::kPassword);
    vpner_ = new OpenVpner();
    vpner_->Attach(&log_);
  }

  void TearDown() override {
    if (!vpner_) {
      EXPECT_FALSE(TunnelDevicePresent());
      return;
    }
    const int s = vpner_->state;
    if (s == STATE_CONNECTED || s == STATE_CONNECTING) {
      vpner_->Disconnect();
      Eventually([&] { return vpner_->state == STATE_IDLE || vpner_->state == STATE_FAILED; },
                 seconds(15));
    }
    vpner_->Destroy();
    EXPECT_TRUE(Eventually([] { return !TunnelDevicePresent(); }, seconds(10)))
        << "an OpenVPN client outlived its test";
  }

  bool Tcp() const { return GetParam() == 3 || GetParam() == 5; }

  // Starts the server for this variant and asks the connector to connect.
  void StartAndConnect(lab::LabServer& server, int routeType = 4) {
    std::string why;
    ASSERT_TRUE(server.Start(&why)) << why;
    vpner_->SetServer(routeType, GetParam(), lab::kServerAddress, server.Port());
    vpner_->Connect();
  }

  std::string app_;
  EventLog log_;
  OpenVpner* vpner_ = nullptr;
};

inline std::string VariantName(const ::testing::TestParamInfo<int>& info) {
  const char* names[] = {"", "", "Udp", "Tcp", "UdpPlus", "TcpPlus"};
  return names[info.param];
}

}  // namespace tunnel_test
