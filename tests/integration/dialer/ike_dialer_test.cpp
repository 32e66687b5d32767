// The IKEv2 connector through strongSwan, for real: the test process lives in
// the lab's client namespace and dials the responder in the server namespace
// through the connector, the phone-book entry and our own charon. Also the
// PPP protocols' clear failure on a kernel without PPP.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "connector_events.h"
#include "ike_lab.h"
#include "lab_run.h"
#include "platform/dialer.h"
#include "settings/setting_store.h"
#include "shell/log.h"
#include "shell/paths.h"
#include "vpn/base_vpner.h"
#include "vpn/ipsec_vpner.h"

namespace {

using std::chrono::seconds;

// Set only in the forked child after it joins the client namespace; while it is null, every
// IkeDialer test skips with g_why as the reason.
ikelab::Lab* g_lab = nullptr;
std::string g_why;

// Polls every 50 ms until test holds or limit passes, then tries once more, so a condition that
// becomes true right at the deadline still counts.
template <typename F>
bool Eventually(F test, seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (test()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return test();
}

// Lists one route table by name or number, such as "main" or "220".
std::string Table(const char* table) {
  std::string out;
  lab::Run({"/usr/sbin/ip", "route", "show", "table", table}, &out);
  return out;
}

// One ping with a 2-second wait to the address on the server's loopback.
bool PingBehindServer() {
  return lab::Run({"/usr/bin/ping", "-c", "1", "-W", "2", ikelab::kBehindServer}) == 0;
}

// The destinations of a route set's lines, as "a.b.c.d/len".
std::vector<std::string> Destinations(const std::string& set) {
  std::vector<std::string> out;
  std::istringstream lines(lab::ReadText(RouteDir() + set));
  std::string verb, dest, maskWord, mask, line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    // Lines read "VERB dest MASK mask ..."; lines with fewer words are skipped.
    if (!(words >> verb >> dest >> maskWord >> mask)) continue;
    unsigned a, b, c, d;
    if (std::sscanf(mask.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d) != 4) continue;
    out.push_back(dest + "/" + std::to_string(__builtin_popcount((a << 24) | (b << 16) | (c << 8) | d)));
  }
  return out;
}

size_t Routed(const std::vector<std::string>& dests) {
  const std::string table = "\n" + Table("main");
  size_t n = 0;
  for (const std::string& d : dests) n += table.find("\n" + d + " ") != std::string::npos;
  return n;
}

// Each test gets a program folder inside the lab folder, with the service host name, the lab CA
// and the credentials, and a fresh IpsecVpner whose events go to log_.
class IkeDialer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!g_lab) GTEST_SKIP() << g_why;
    app_ = g_lab->Dir() + "app/";
    std::filesystem::create_directories(app_ + "config");
    std::filesystem::create_directories(app_ + "cert");
    std::filesystem::create_directories(app_ + "route");
    InitPathsFrom(app_ + "volan");
    ResetLog();
    lab::WriteText(app_ + "config/template.dll",
                   lab::ReadText(std::string(VOLAN_SOURCE_DIR) + "/resources/config/template.dll"));
    // Dialing must point this host name at the server in /etc/hosts, as the wrong-password test
    // checks.
    lab::WriteText(app_ + "config/service.ini", std::string("[Service]\nhost_name=") + ikelab::kHost + "\n");
    // The CA that signed the responder's certificate, so the client can verify the responder.
    lab::WriteText(app_ + "cert/ca.crt", lab::ReadText(g_lab->Dir() + "ca.crt"));
    Settings().SetUsername(ikelab::kUser);
    Settings().SetPassword(ikelab::kPassword);
    Settings().SetUseDns("false");
    // Released through Destroy in TearDown, after its log is detached.
    c_ = new IpsecVpner(true);
    c_->Attach(&log_);
  }
  void TearDown() override {
    if (c_) {
      c_->Detach(&log_);
      c_->Destroy();
    }
  }
  // Clears the log first so that Events() holds only this attempt; routeType picks the route sets,
  // as RouteSetsByRouteType shows.
  void Dial(int routeType) {
    log_.Clear();
    c_->SetServer(routeType, VPN_IPSEC, ikelab::kServer, "500");
    c_->Connect();
  }

  std::string app_;
  EventLog log_;
  IpsecVpner* c_ = nullptr;
};

TEST_F(IkeDialer, WrongPasswordFailsWithTheDialersText) {
  // Overrides the password that SetUp stored, so the responder refuses authentication.
  Settings().SetPassword("not-the-password");
  Dial(2);
  ASSERT_TRUE(Eventually([&] { return c_->state == STATE_FAILED; }, seconds(30)));
  const std::vector<Ev> seen = log_.Events();
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.front(), kConnecting);
  EXPECT_EQ(seen[1], (Ev{1, 2, "str_calling"}));
  // The last event carries the dialer's 691 text for the refused password.
  EXPECT_EQ(seen.back(), (Ev{2, 3, "错误691-The user name or password was refused by the server."}));
  // The hosts entry points the service name at the node.
  EXPECT_NE(lab::ReadText("/etc/hosts").find(std::string(ikelab::kServer) + " " + ikelab::kHost),
            std::string::npos);
}

TEST_F(IkeDialer, ConnectCarriesTrafficThenUserDisconnectEnds) {
  // The address must be unreachable before dialing, or the ping later proves nothing.
  ASSERT_FALSE(PingBehindServer());  // only the tunnel reaches it
  Dial(2);
  ASSERT_TRUE(log_.WaitFor(kConnected, std::chrono::seconds(30))) << lab::ReadText("/tmp");
  const std::vector<Ev> want = {kConnecting,
                                {1, 2, "str_calling"},
                                {1, 2, "str_port_opening"},
                                {1, 2, "str_port_opened"},
                                {1, 2, "str_device_connecting"},
                                {1, 2, "str_device_connected"},
                                {1, 2, "str_authenticating"},
                                kConnected};
  EXPECT_EQ(log_.Events(), want);
  // The tunnel's route shows in table 220 over the ipsec0 device.
  EXPECT_NE(Table("220").find("dev ipsec0"), std::string::npos) << Table("220");
  EXPECT_TRUE(PingBehindServer());

  c_->Disconnect();
  ASSERT_TRUE(log_.WaitFor(kUserEnded, std::chrono::seconds(15)));
  EXPECT_EQ(log_.Events().back(), kUserEnded);
  // The route goes away some time after the disconnect, so reachability is polled.
  EXPECT_TRUE(Eventually([] { return !PingBehindServer(); }, seconds(10)));

}

// Route sets by route type, in the client namespace's main table.
TEST_F(IkeDialer, RouteSetsByRouteType) {
  // VOLAN_ROUTE_EXE is empty when the route helper is not built.
  if (std::string(VOLAN_ROUTE_EXE).empty()) GTEST_SKIP() << "volan-route is not part of this build";
  std::error_code ec;
  // Copied next to the program path given to InitPathsFrom in SetUp.
  std::filesystem::copy_file(VOLAN_ROUTE_EXE, app_ + "volan-route",
                             std::filesystem::copy_options::overwrite_existing, ec);
  ASSERT_FALSE(ec) << ec.message();
  // Sets of their own: the shipped address-scope and China sets name the
  // same networks, so they could not be told apart in the table.
  lab::WriteText(RouteDir() + "addroute.tem",
                 "ADD 10.221.0.0 MASK 255.255.255.0 default METRIC default IF default\r\n");
  lab::WriteText(RouteDir() + "delroute.tem",
                 "REMOVE 10.221.0.0 MASK 255.255.255.0 default METRIC default IF default\r\n");
  lab::WriteText(RouteDir() + "china.tem",
                 "ADD 10.222.0.0 MASK 255.255.255.0 default METRIC default IF default\r\n");
  // Parsed from the files just written, so the expected destinations follow the sets.
  const auto add = Destinations("addroute.tem");
  const auto china = Destinations("china.tem");
  ASSERT_FALSE(add.empty());
  ASSERT_FALSE(china.empty());
  // Expected results by route type: only type 0 adds the address set while up; only type 1 adds
  // the China set and keeps it after the disconnect; types 2 to 4 add neither.
  struct Case {
    int routeType;
    bool addWhileUp, chinaWhileUp, chinaAfter;
  } cases[] = {{0, true, false, false}, {1, false, true, true}, {2, false, false, false},
               {3, false, false, false}, {4, false, false, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.routeType);
    Dial(k.routeType);
    ASSERT_TRUE(log_.WaitFor(kConnected, std::chrono::seconds(30)))
        << ::testing::PrintToString(log_.Events());
    EXPECT_TRUE(Eventually([&] { return (Routed(add) == add.size()) == k.addWhileUp; }, seconds(5)));
    EXPECT_TRUE(Eventually([&] { return (Routed(china) == china.size()) == k.chinaWhileUp; }, seconds(5)));
    c_->Disconnect();
    ASSERT_TRUE(log_.WaitFor(kUserEnded, std::chrono::seconds(15)));
    // The address set must be gone after a disconnect for every type.
    EXPECT_TRUE(Eventually([&] { return Routed(add) == 0; }, seconds(5)));
    EXPECT_EQ(Routed(china) == china.size(), k.chinaAfter);
    // Deletes any China routes left behind so that the next case starts clean.
    for (const std::string& d : china) lab::Run({"/usr/sbin/ip", "route", "del", d});
  }
}

// Last: the responder is not started again (this process cannot reach the
// server namespace by name from its own mount namespace).
TEST_F(IkeDialer, ZResponderStoppedIsADrop) {
  Dial(2);
  ASSERT_TRUE(log_.WaitFor(kConnected, std::chrono::seconds(30)));
  EXPECT_TRUE(PingBehindServer());
  g_lab->StopResponder();
  // The responder goes away without a user disconnect, so this must show up as a drop within 15 s.
  EXPECT_TRUE(log_.WaitFor(kDropped, std::chrono::seconds(15)));
}


// PPTP, L2TP and SSTP need the kernel's PPP: without it the attempt fails
// with the dialer's clear text, and the protocols are not offered.
TEST(PppDialer, FailsClearlyWithoutKernelPpp) {
  // With /dev/ppp present this failure path cannot be reached.
  if (access("/dev/ppp", F_OK) == 0) GTEST_SKIP() << "this kernel has PPP";
  const std::string undialable = platform::UndialableProtocols();
  for (const char* p : {"PPTP", "L2TP", "SSTP"}) EXPECT_NE(undialable.find(p), std::string::npos) << undialable;
  // IPsec is expected to be dialable only when charon is installed.
  if (access("/usr/lib/ipsec/charon", X_OK) == 0) {
    EXPECT_EQ(undialable.find("IPSEC"), std::string::npos);
  }
  // mkdtemp fills in the Xs of tmpl in place.
  char tmpl[] = "/tmp/volan-ppp-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string app = std::string(tmpl) + "/";
  std::filesystem::create_directories(app + "config");
  InitPathsFrom(app + "volan");
  lab::WriteText(app + "config/template.dll",
                 lab::ReadText(std::string(VOLAN_SOURCE_DIR) + "/resources/config/template.dll"));
  // SSTP is checked only through the list of undialable protocols above.
  for (int type : {VPN_PPTP, VPN_L2TP}) {
    SCOPED_TRACE(type);
    BaseVpner* c = new BaseVpner();
    EventLog log;
    c->Attach(&log);
    c->SetServer(2, type, "10.214.0.1", "0");
    c->Connect();
    ASSERT_TRUE(Eventually([&] { return c->state == STATE_FAILED; }, seconds(20)));
    // The 720 text names the missing /dev/ppp.
    EXPECT_EQ(log.Events().back(),
              (Ev{2, 3, "错误720-This system has no PPP support (/dev/ppp is missing): PPTP, L2TP and "
                        "SSTP cannot be dialled."}));
    c->Detach(&log);
    c->Destroy();
  }
  std::filesystem::remove_all(tmpl);
}

}  // namespace

// Builds the lab once in the parent and runs the tests in a forked child inside the client
// namespace; the parent removes the lab after the child ends and returns the child's exit code.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Listing tests needs no lab, so none is built.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  g_why = ikelab::Unavailable();
  // Without root or the tools, the tests still run and skip with the reason.
  if (!g_why.empty()) return RUN_ALL_TESTS();
  ikelab::Lab lab;
  if (!lab.Create(&g_why)) {
    g_why = "cannot build the lab: " + g_why;
    return RUN_ALL_TESTS();
  }
  // No thread runs yet: the child moves into the client namespace whole.
  pid_t child = fork();
  // If entering fails, g_lab stays null: the IkeDialer tests skip and PppDialer still runs.
  if (child == 0) {
    if (lab.EnterClient())
      g_lab = &lab;
    else
      g_why = "cannot enter the client namespace";
    // exit rather than return, so that the child never reaches the lab removal below, which is
    // meant for the parent.
    std::exit(RUN_ALL_TESTS());
  }
  int status = 1;
  // Retries waitpid after a signal interrupts it; if fork failed, child is negative and the result
  // is 1.
  while (child > 0 && waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  lab.Remove();
  // A child ended by a signal also gives 1.
  return child > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
