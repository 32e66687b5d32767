// Real OpenVPN tunnels through the connector: the test process runs in the
// lab's client namespace, the servers in its server namespace.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "lab_run.h"
#include "tunnel_fixture.h"
#include "settings/setting_store.h"
#include "shell/log.h"
#include "shell/paths.h"
#include "tunnel_env.h"
#include "tunnel_lab.h"
#include "vpn/open_vpner.h"
#include "connector_events.h"

namespace {

using namespace tunnel_test;
using std::chrono::seconds;

// Runs for every variant: connect, check that traffic crosses, then a user disconnect must give
// exactly this event order and leave no tun device.
TEST_P(TunnelTest, ConnectCarriesTrafficAndUserDisconnectEndsIt) {
  lab::LabServer server(*Lab(), Tcp());
  StartAndConnect(server);
  ASSERT_TRUE(log_.WaitFor(kConnected, seconds(30))) << lab::ReadText(app_ + "openvpn.log");
  EXPECT_EQ(log_.Events(), (std::vector<Ev>{kConnecting, kConnected}));
  // ConnectMark reads "true" while the tunnel is up and becomes empty once it has ended; the check
  // after the disconnect polls for that.
  EXPECT_EQ(vpner_->ConnectMark(), "true");
  // Traffic really crosses: the server answers on its tunnel address.
  EXPECT_EQ(lab::Run({"/usr/bin/ping", "-c", "1", "-W", "3", server.TunnelAddress()}), 0);

  vpner_->Disconnect();
  ASSERT_TRUE(log_.WaitFor(kUserEnded, seconds(20)));
  EXPECT_EQ(log_.Events(), (std::vector<Ev>{kConnecting, kConnected, kDisconnecting, kUserEnded}));
  // Polled rather than read once, so the mark may clear shortly after kUserEnded arrives.
  EXPECT_TRUE(Eventually([&] { return vpner_->ConnectMark().empty(); }, seconds(2)));
  EXPECT_FALSE(TunnelDevicePresent());

  // The OpenVPN log: the run's output, without the prompts or the answers.
  const std::string out = lab::ReadText(app_ + "openvpn.log");
  // rfind with start 0 can only match at position 0, so this asserts that the log begins with the
  // connector's header line.
  EXPECT_EQ(out.rfind("Openvpn Connect...", 0), 0u);
  EXPECT_NE(out.find("Initialization Sequence Completed"), std::string::npos);
  // Neither the interactive prompt nor the password may reach the OpenVPN log or the program's own
  // log.
  EXPECT_EQ(out.find("Enter Auth"), std::string::npos);
  EXPECT_EQ(out.find(lab::kPassword), std::string::npos);
  EXPECT_EQ(lab::ReadText(LogFile()).find(lab::kPassword), std::string::npos);
}

// The kill must show up as kDropped right after kConnected, never as kFailed or kUserEnded. It
// depends on the fixture's shortened keep-alive (ping 1, ping-exit 4).
TEST_P(TunnelTest, ServerKilledIsReportedAsADrop) {
  lab::LabServer server(*Lab(), Tcp());
  StartAndConnect(server);
  ASSERT_TRUE(log_.WaitFor(kConnected, seconds(30))) << lab::ReadText(app_ + "openvpn.log");
  server.Kill();
  ASSERT_TRUE(log_.WaitFor(kDropped, seconds(40))) << lab::ReadText(app_ + "openvpn.log");
  EXPECT_EQ(log_.Events(), (std::vector<Ev>{kConnecting, kConnected, kDropped}));
}

TEST_P(TunnelTest, WrongPasswordFailsTheAttempt) {
  // Overrides the password the fixture stored, before any connect is made.
  Settings().SetPassword("not-the-password");
  lab::LabServer server(*Lab(), Tcp());
  StartAndConnect(server);
  ASSERT_TRUE(log_.WaitFor(kFailed, seconds(30))) << lab::ReadText(app_ + "openvpn.log");
  EXPECT_EQ(log_.Events(), (std::vector<Ev>{kConnecting, kFailed}));
  // Refused by the server, not lost on the way.
  EXPECT_TRUE(Eventually([&] { return server.LogText().find("AUTH_FAILED") != std::string::npos; },
                         seconds(5)))
      << lab::ReadText(app_ + "openvpn.log");
}

// Parameters are VPN types 2 to 5, named Udp, Tcp, UdpPlus and TcpPlus by VariantName; Tcp()
// starts a TCP server for 3 and 5.
INSTANTIATE_TEST_SUITE_P(Variants, TunnelTest, ::testing::Values(2, 3, 4, 5), VariantName);

class TunnelShutdownTest : public TunnelTest {};

// Destroy must have finished its work when it returns: straight after it there may be no tun
// device, no openvpn.pid and no further event, and nothing is polled.
TEST_P(TunnelShutdownTest, DestroyWhileConnectedTakesOpenVpnDown) {
  lab::LabServer server(*Lab(), Tcp());
  StartAndConnect(server);
  ASSERT_TRUE(log_.WaitFor(kConnected, seconds(30)));
  // At program end the connector must not leave OpenVPN behind, nor a
  // worker running on a freed object; the observers (windows that may be
  // gone already) hear nothing more.
  vpner_->Destroy();
  // With the pointer cleared, TearDown takes its no-connector branch, which only checks that no
  // tun device remains.
  vpner_ = nullptr;
  EXPECT_FALSE(TunnelDevicePresent());
  EXPECT_EQ(log_.Events(), (std::vector<Ev>{kConnecting, kConnected}));
  EXPECT_FALSE(std::filesystem::exists(OpenVpnDir() + "openvpn.pid"));
}

INSTANTIATE_TEST_SUITE_P(Variants, TunnelShutdownTest, ::testing::Values(2), VariantName);

// The shipped route sets, applied by volan-route in the client namespace.
class TunnelRouteTest : public TunnelTest {
 protected:
  void SetUp() override {
    TunnelTest::SetUp();
    // The base SetUp may have skipped because there is no lab. GTEST_SKIP only returns from that
    // function, so this check keeps the route setup from running anyway.
    if (IsSkipped()) return;
    if (std::string(VOLAN_ROUTE_EXE).empty()) GTEST_SKIP() << "volan-route is not part of this build";
    std::error_code ec;
    // volan-route and the three shipped sets are copied into the program and route folders that
    // the fixture's InitPathsFrom set up.
    std::filesystem::copy_file(VOLAN_ROUTE_EXE, app_ + "volan-route",
                               std::filesystem::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << ec.message();
    for (const char* set : {"addroute.tem", "delroute.tem", "china.tem"}) {
      ASSERT_TRUE(lab::WriteText(RouteDir() + set, lab::ReadText(std::string(VOLAN_SOURCE_DIR) +
                                                                 "/resources/route/" + set)));
    }
  }

  void TearDown() override {
    TunnelTest::TearDown();
    // The China set stays by design; the next test starts from a clean table.
    if (Lab()) {
      // lab::Run's result is ignored, so a destination that is already gone does no harm.
      for (const std::string& d : Destinations("china.tem")) lab::Run({"/usr/sbin/ip", "route", "del", d});
    }
  }

  // The destinations of a set's lines, as "a.b.c.d/len".
  static std::vector<std::string> Destinations(const std::string& set) {
    std::vector<std::string> out;
    std::istringstream lines(lab::ReadText(RouteDir() + set));
    std::string verb, dest, maskWord, mask;
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream words(line);
      if (!(words >> verb >> dest >> maskWord >> mask)) continue;
      unsigned a, b, c, d;
      if (std::sscanf(mask.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d) != 4) continue;
      const unsigned bits = (a << 24) | (b << 16) | (c << 8) | d;
      out.push_back(dest + "/" + std::to_string(__builtin_popcount(bits)));
    }
    return out;
  }

  // How many of `dests` the client namespace's main table routes.
  static size_t Routed(const std::vector<std::string>& dests) {
    // The leading newline lets the first route match like the others, and the trailing space means
    // a destination matches only whole and only as a line's first word. Each destination adds at
    // most one.
    std::string table;
    lab::Run({"/usr/sbin/ip", "route", "show"}, &table);
    size_t n = 0;
    for (const std::string& d : dests) n += ("\n" + table).find("\n" + d + " ") != std::string::npos;
    return n;
  }
};

// Route type 0 with addroute.tem: the set must be absent before the connect, complete once
// connected, and gone after the user ends the tunnel.
TEST_P(TunnelRouteTest, AddressScopeSetLivesAsLongAsTheTunnel) {
  const std::vector<std::string> dests = Destinations("addroute.tem");
  ASSERT_FALSE(dests.empty());
  ASSERT_EQ(Routed(dests), 0u);
  lab::LabServer server(*Lab(), Tcp());
  StartAndConnect(server, 0);
  ASSERT_TRUE(log_.WaitFor(kConnected, seconds(30)));
  EXPECT_TRUE(Eventually([&] { return Routed(dests) == dests.size(); }, seconds(10)));
  vpner_->Disconnect();
  ASSERT_TRUE(log_.WaitFor(kUserEnded, seconds(20)));
  EXPECT_TRUE(Eventually([&] { return Routed(dests) == 0; }, seconds(10)));
}

// Route type 1 with china.tem: the set comes with the tunnel and must still be complete after the
// disconnect; TearDown removes it.
TEST_P(TunnelRouteTest, ChinaSetComesWithTheTunnelAndStays) {
  const std::vector<std::string> dests = Destinations("china.tem");
  ASSERT_FALSE(dests.empty());
  ASSERT_EQ(Routed(dests), 0u);
  lab::LabServer server(*Lab(), Tcp());
  StartAndConnect(server, 1);
  ASSERT_TRUE(log_.WaitFor(kConnected, seconds(30)));
  EXPECT_TRUE(Eventually([&] { return Routed(dests) == dests.size(); }, seconds(10)));
  vpner_->Disconnect();
  ASSERT_TRUE(log_.WaitFor(kUserEnded, seconds(20)));
  // The pause gives a withdrawal time to happen, so the check below would catch one.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(Routed(dests), dests.size());
}

// With the password refused, the attempt ends as kFailed, and no part of the address-scope set may
// remain.
TEST_P(TunnelRouteTest, FailedAttemptWithdrawsTheAddressScopeSet) {
  Settings().SetPassword("not-the-password");
  const std::vector<std::string> dests = Destinations("addroute.tem");
  lab::LabServer server(*Lab(), Tcp());
  StartAndConnect(server, 0);
  ASSERT_TRUE(log_.WaitFor(kFailed, seconds(30)));
  EXPECT_TRUE(Eventually([&] { return Routed(dests) == 0; }, seconds(10)));
}

// The route tests run for the UDP and TCP variants only.
INSTANTIATE_TEST_SUITE_P(Variants, TunnelRouteTest, ::testing::Values(2, 3), VariantName);

}  // namespace
