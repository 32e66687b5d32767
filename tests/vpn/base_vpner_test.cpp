// The dialer connectors' attempts, driven through a scripted dialer: what the
// observer sees, which route runs, hangs-up and dials happen and in which
// order, and what the phone book holds afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "dialer_fixture.h"

namespace {

using platform::DIAL_ALL_DEVICES_CONNECTED;
using platform::DIAL_AUTHENTICATE;
using platform::DIAL_CONNECTED;
using platform::DIAL_CONNECT_DEVICE;
using platform::DIAL_DEVICE_CONNECTED;
using platform::DIAL_OPEN_PORT;
using platform::DIAL_PORT_OPENED;

// Ev's first two values follow SetState's state and event: ConnectorTest shows STATE_CONNECTING
// with EV_PROGRESS arriving as {1, 2, ...}, and STATE_FAILED with EV_FAILED as {2, 3, ...}.
const Ev kCalling{1, 2, "str_calling"};
// A full successful dial: seven progress steps, each with error 0, which the fake dialer replays
// in order.
const std::vector<std::pair<int, std::uint32_t>> kAllProgress = {
    {DIAL_OPEN_PORT, 0},        {DIAL_PORT_OPENED, 0},           {DIAL_CONNECT_DEVICE, 0},
    {DIAL_DEVICE_CONNECTED, 0}, {DIAL_ALL_DEVICES_CONNECTED, 0}, {DIAL_AUTHENTICATE, 0},
    {DIAL_CONNECTED, 0}};
// Of the seven steps in kAllProgress, five produce these texts, DIAL_ALL_DEVICES_CONNECTED
// produces no event, and DIAL_CONNECTED produces kConnected. A successful attempt is therefore 8
// events: kConnecting, kCalling, these five, kConnected.
const std::vector<Ev> kFiveTexts = {{1, 2, "str_port_opening"},
                                    {1, 2, "str_port_opened"},
                                    {1, 2, "str_device_connecting"},
                                    {1, 2, "str_device_connected"},
                                    {1, 2, "str_authenticating"}};

// The parts are concatenated in the order given.
std::vector<Ev> Join(std::initializer_list<std::vector<Ev>> parts) {
  std::vector<Ev> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

using DialerAttempt = DialerFixture;

// One attempt per row: the fake's set-up, what the observer sees, and the
// route runs, dials, hang-ups, credentials and messages in their order.
TEST_F(DialerAttempt, EveryOutcomeOfAnAttempt) {
  // calls lists only the kinds that Only keeps below, in the order they happened; any other call
  // the fake records is ignored.
  struct Case {
    const char* name;
    int vpnType;
    int routeType;
    bool ipsecAllowed;
    std::function<void(FakeDialer&, TempTree&)> setUp;
    std::vector<Ev> events;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"RasAuto cannot be opened, address scope", VPN_PPTP, 0, true,
       [](FakeDialer& f, TempTree&) { f.services["RasAuto"].opens = false; },
       {kConnecting, {2, 3, "str_rasservicefail"}},
       {"route delete"}},
      {"Netman's status unknown", VPN_PPTP, 2, true,
       [](FakeDialer& f, TempTree&) { f.services["Netman"].running = {std::nullopt}; },
       {kConnecting, {2, 3, "str_rasservicefail"}},
       {"message 查询状态失败"}},
      {"TapiSrv will not start", VPN_SSTP, 0, true,
       [](FakeDialer& f, TempTree&) {
         // The service reports stopped and refuses to start. The expected calls show the
         // start-failure message and then the route removal for route type 0.
         f.services["TapiSrv"].running = {false};
         f.services["TapiSrv"].starts = false;
       },
       {kConnecting, {2, 3, "str_rasservicefail"}},
       {"message 服务启动失败", "route delete"}},
      {"template missing", VPN_PPTP, 0, true,
       [](FakeDialer&, TempTree& t) { std::filesystem::remove(t.Path("config/template.dll")); },
       {kConnecting, kFailed},
       {}},
      {"phone book cannot be written over", VPN_L2TP, 0, true,
       [](FakeDialer&, TempTree& t) {
         // A subdirectory under the phone book's path makes that path a directory that is not
         // empty, so the template cannot be copied over it.
         std::filesystem::create_directories(t.Path("config/zepraacc.dll/x"));
       },
       {kConnecting, kFailed},
       {}},
      {"L2TP/IPsec without PolicyAgent", VPN_L2TP, 0, true,
       [](FakeDialer& f, TempTree&) { f.services["PolicyAgent"].opens = false; },
       {kConnecting, {2, 3, "str_l2tpoveripsecfail"}},
       {"route delete"}},
      {"L2TP/IPsec, IKEEXT cannot be set to start", VPN_L2TP, 2, true,
       [](FakeDialer& f, TempTree&) {
         // With route type 2 the failure runs no route command, so only the set-auto failure
         // message shows among the calls.
         f.services["IKEEXT"].running = {false};
         f.services["IKEEXT"].setAuto = false;
       },
       {kConnecting, {2, 3, "str_l2tpoveripsecfail"}},
       {"message 设置服务自动失败"}},
      {"L2TP without IPsec needs neither", VPN_L2TP, 4, false,
       [](FakeDialer& f, TempTree&) {
         // With both services removed, the attempt still connects because IPsec is not allowed.
         // The L2TP entry gets credentials stored before it is dialled.
         f.services.erase("PolicyAgent");
         f.services.erase("IKEEXT");
         f.script = kAllProgress;
       },
       Join({{kConnecting, kCalling}, kFiveTexts, {kConnected}}),
       {"credentials volanacc-l2tp", "dial volanacc-l2tp", "watch"}},
      {"the dial call fails", VPN_PPTP, 0, true,
       [](FakeDialer& f, TempTree&) { f.dialResult = 623; },
       {kConnecting, kCalling, {2, 3, "str_call_failed"}},
       {"route add0", "dial volanacc-pptp", "route delete"}},
      {"the dialer reports an error", VPN_PPTP, 0, true,
       [](FakeDialer& f, TempTree&) {
         // The third step carries error 691. The report joins the number with the dialer's text
         // for it, and the attempt then hangs up and pauses.
         f.script = {{DIAL_OPEN_PORT, 0}, {DIAL_PORT_OPENED, 0}, {DIAL_CONNECT_DEVICE, 691}};
         f.errorTexts[691] = "Access was denied.";
       },
       {kConnecting, kCalling, {1, 2, "str_port_opening"}, {1, 2, "str_port_opened"},
        {2, 3, "错误691-Access was denied."}},
       {"route add0", "dial volanacc-pptp", "route delete", "hangup", "pause 1000"}},
      {"an error the dialer has no text for", VPN_IPSEC, 1, true,
       [](FakeDialer& f, TempTree&) { f.script = {{DIAL_AUTHENTICATE, 13801}}; },
       {kConnecting, kCalling, {2, 3, "错误13801-"}},
       {"hosts 10.0.0.7", "dial volanacc-ikev2", "hangup", "pause 1000"}},
      {"no outcome in time", VPN_PPTP, 0, true,
       [](FakeDialer& f, TempTree&) { f.script = {{DIAL_OPEN_PORT, 0}}; },
       {kConnecting, kCalling, {1, 2, "str_port_opening"},
        {2, 3, "Call failed, no answer in time"}},
       {"route add0", "dial volanacc-pptp", "route delete", "hangup", "pause 1000"}},
      {"connected, address scope", VPN_PPTP, 0, true,
       [](FakeDialer& f, TempTree&) { f.script = kAllProgress; },
       Join({{kConnecting, kCalling}, kFiveTexts, {kConnected}}),
       {"route add0", "dial volanacc-pptp", "watch"}},
      {"connected, China scope", VPN_SSTP, 1, true,
       [](FakeDialer& f, TempTree&) { f.script = kAllProgress; },
       Join({{kConnecting, kCalling}, kFiveTexts, {kConnected}}),
       {"hosts 10.0.0.7", "dial volanacc-sstp", "route add1", "watch"}},
  };
  // Every case runs on a fresh connector from Make, with a freshly copied template and an empty
  // event log.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::filesystem::remove_all(tree_.Path("config/zepraacc.dll"));
    // The template is written again each time, because the "template missing" case deletes it.
    tree_.Write("config/template.dll", TemplateText());
    log_.Clear();
    IpsecAllowed = k.ipsecAllowed;
    BaseVpner* c = Make(k.vpnType, k.routeType);
    // A 50-unit dial wait keeps the "no outcome in time" case short; the other cases get their
    // outcome from the script first.
    c->dialWaitMs = 50;
    k.setUp(*fake_, tree_);
    // Calls made while the connector was being built or set up are dropped, so only those of
    // DoConnect are compared.
    fake_->ClearCalls();
    c->DoConnect();
    // After a connect, watching the line's end happens on another thread, so the test waits for it
    // before comparing calls that include "watch".
    if (k.events.back() == kConnected) {
      ASSERT_TRUE(Eventually([&] { return fake_->Watching(); }));
    }
    EXPECT_EQ(log_.Events(), k.events);
    EXPECT_EQ(Only(fake_->Calls(), {"route", "dial", "hangup", "pause", "credentials", "message",
                                    "hosts", "watch"}),
              k.calls);
  }
}

TEST_F(DialerAttempt, ServiceCheckStartsAStoppedServiceAndGivesUpInBoundedTime) {
  struct Case {
    const char* name;
    FakeService service;
    bool result;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"running", {true, {true}}, true, {"open S", "query S"}},
      {"started, up on the third query",
       {true, {false, false, false, true}},
       true,
       {"open S", "query S", "auto S", "start S", "query S", "pause 1", "query S", "pause 1",
        "query S"}},
      {"does not open", {false}, false, {"open S"}},
      {"query fails", {true, {std::nullopt}}, false, {"open S", "query S", "message 查询状态失败"}},
      {"start type refused",
       {true, {false}, false},
       false,
       {"open S", "query S", "auto S", "message 设置服务自动失败"}},
      {"start refused",
       {true, {false}, true, false},
       false,
       {"open S", "query S", "auto S", "start S", "message 服务启动失败"}},
      {"query fails while starting",
       {true, {false, std::nullopt}},
       false,
       {"open S", "query S", "auto S", "start S", "query S"}},
      {"never comes up",
       {true, {false}},
       false,
       {"open S", "query S", "auto S", "start S", "query S", "pause 1", "query S", "pause 1",
        "query S", "pause 1"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    BaseVpner* c = Make(VPN_PPTP);
    // Three polls after start: "never comes up" ends after three query and pause rounds. In
    // "started, up on the third query", the fourth answer (true) is the third one after start.
    c->servicePolls = 3;
    fake_->services = {{"S", k.service}};
    fake_->ClearCalls();
    EXPECT_EQ(c->EnsureServiceRunning("S"), k.result);
    EXPECT_EQ(fake_->Calls(), k.calls);
  }
  // The time-out is logged with the service's name.
  EXPECT_NE(Log().find("服务启动超时 S\n"), std::string::npos);
}

// What the phone book holds after ConfigPhonebook: the template with only
// "PhoneNumber" (and, for use_dns exactly "true", "IpDnsAddress") of the
// dialled entry changed; the hosts entry for the entries dialled by name.
TEST_F(DialerAttempt, PhoneBookGetsOnlyTheTwoKeysOfTheDialledEntry) {
  struct Case {
    int vpnType;
    const char* useDns;
    const char* entry;
    const char* number;
    bool dns;
  };
  const Case cases[] = {
      {VPN_PPTP, "true", "volanacc-pptp", "10.0.0.7", true},
      {VPN_L2TP, "false", "volanacc-l2tp", "10.0.0.7", false},
      {VPN_IPSEC, "True", "volanacc-ikev2", kHostName, false},
      {VPN_SSTP, "TRUE", "volanacc-sstp", kHostName, false},
      {VPN_SSTP, "true", "volanacc-sstp", kHostName, true},
      {VPN_PPTP, "true ", "volanacc-pptp", "10.0.0.7", false},
      {VPN_PPTP, "1", "volanacc-pptp", "10.0.0.7", false},
      {VPN_PPTP, "", "volanacc-pptp", "10.0.0.7", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.entry) + " use_dns=" + k.useDns);
    // Stale content proves that ConfigPhonebook copies the template over the old book.
    tree_.Write("config/zepraacc.dll", "stale");
    // Only exactly "true" turns DNS on: "True", "TRUE", "true " (with a trailing space), "1" and
    // "" all leave IpDnsAddress as it is.
    Settings().SetUseDns(k.useDns);
    BaseVpner* c = Make(k.vpnType);
    fake_->ClearCalls();
    std::string entry = "unset";
    ASSERT_TRUE(c->ConfigPhonebook(&entry));
    EXPECT_EQ(entry, k.entry);
    std::string want = TemplateText();
    const size_t at = want.find(std::string("[") + k.entry + "]");
    // The expected book is built from the template. The number goes right after "PhoneNumber=" (12
    // characters) in the dialled entry's section, found from that section's header onwards.
    const size_t number = want.find("PhoneNumber=", at) + 12;
    want.insert(number, k.number);
    if (k.dns) {
      const size_t dns = want.find("IpDnsAddress=", at) + 13;
      // With DNS on, the seven characters after "IpDnsAddress=" (13 characters) in that section
      // become 127.0.0.1.
      want.replace(dns, 7, "127.0.0.1");
    }
    EXPECT_EQ(Book(), want);
    std::vector<std::string> hosts;
    // Only the IPSEC and SSTP entries are dialled by host name, so only they add a hosts entry for
    // the server's address.
    if (k.vpnType == VPN_IPSEC || k.vpnType == VPN_SSTP) hosts.push_back("hosts 10.0.0.7");
    EXPECT_EQ(Only(fake_->Calls(), {"hosts"}), hosts);
  }
  const std::string log = Log();
  EXPECT_NE(log.find("模板文件：" + tree_.Path("config") + platform::DirSeparator() + "template.dll\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("PBK文件：" + tree_.Path("config") + platform::DirSeparator() + "zepraacc.dll\n"),
            std::string::npos);
}

TEST_F(DialerAttempt, AnAddressThatIsNoIpv4AddressWritesNothing) {
  // The cases are an address followed by a line break and a section header, a host name, an empty
  // string, and an octet above 255. Each is rejected before any hosts entry or dial.
  for (const char* ip : {"10.0.0.7\n[volanacc-pptp]", "host.example", "", "10.0.0.256"}) {
    SCOPED_TRACE(ip);
    std::filesystem::remove(tree_.Path("config/zepraacc.dll"));
    log_.Clear();
    BaseVpner* c = Make(VPN_IPSEC, 2, ip);
    fake_->script = kAllProgress;
    c->DoConnect();
    EXPECT_EQ(log_.Events(), (std::vector<Ev>{kConnecting, kFailed}));
    EXPECT_EQ(Only(fake_->Calls(), {"hosts", "dial"}), std::vector<std::string>{});
    // The template is still copied, but no key is patched into it.
    EXPECT_EQ(Book(), TemplateText());  // the copy only, no key patched
  }
}

TEST_F(DialerAttempt, L2tpCredentialsAndDialParameters) {
  for (bool allowed : {true, false}) {
    SCOPED_TRACE(allowed);
    IpsecAllowed = allowed;
    BaseVpner* c = Make(VPN_L2TP);
    fake_->script = kAllProgress;
    c->DoConnect();
    ASSERT_EQ(fake_->credentials.size(), 1u);
    // Each stored credential comes with a flag saying whether it was stored to be cleared.
    const auto& [cred, clear] = fake_->credentials[0];
    EXPECT_EQ(fake_->lastCredentialsBook, tree_.Path("config") + platform::DirSeparator() + "zepraacc.dll");
    EXPECT_EQ(cred.userName, "alice");
    // With IPsec allowed, a pre-shared key is stored and the flag is false. Without it, the user
    // name is stored with the flag set, and the stored password is the account's own password.
    EXPECT_EQ(cred.mask, allowed ? platform::CRED_PRESHARED_KEY : platform::CRED_USER_NAME);
    EXPECT_EQ(cred.password, allowed ? "quorv" : "pw-s3cret");
    EXPECT_EQ(clear, !allowed);
    ASSERT_EQ(fake_->requests.size(), 1u);
    const platform::DialRequest& r = fake_->requests[0];
    EXPECT_EQ(r.phonebook, fake_->lastCredentialsBook);
    EXPECT_EQ(r.entryName, "volanacc-l2tp");
    // The L2TP request carries no phone number, and it uses the same phone book path that the
    // credentials were stored for.
    EXPECT_EQ(r.phoneNumber, "");
    EXPECT_EQ(r.userName, "alice");
    EXPECT_EQ(r.password, "pw-s3cret");
    EXPECT_EQ(c->entryName, "volanacc-l2tp");
  }
  // Entries dialled by name carry the host name; no credentials are stored.
  for (int type : {VPN_PPTP, VPN_IPSEC, VPN_SSTP}) {
    BaseVpner* c = Make(type);
    fake_->script = kAllProgress;
    c->DoConnect();
    ASSERT_EQ(fake_->requests.size(), 1u);
    // PPTP dials without a number; IPSEC and SSTP dial the host name.
    EXPECT_EQ(fake_->requests[0].phoneNumber, type == VPN_PPTP ? "" : kHostName);
    EXPECT_TRUE(fake_->credentials.empty());
  }
}

// A reused connector: the user's disconnect ends with event 1, the next
// connection's drop with 13 again; route runs at the end by route type.
TEST_F(DialerAttempt, UserDisconnectThenDropOnTheSameConnector) {
  for (int routeType : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE(routeType);
    log_.Clear();
    BaseVpner* c = Make(VPN_PPTP, routeType);
    fake_->script = kAllProgress;
    ResetLog();

    // First connection: connect, wait for the watcher, then Disconnect, which hangs up and clears
    // rasConnection before the system reports the line's end.
    c->Connect();
    ASSERT_TRUE(log_.WaitFor(kConnected, std::chrono::seconds(5)));
    ASSERT_TRUE(Eventually([&] { return fake_->Watching(); }));
    c->Disconnect();
    ASSERT_TRUE(log_.WaitFor(kDisconnecting, std::chrono::seconds(5)));
    ASSERT_TRUE(Eventually([&] { return c->rasConnection == 0; }));
    ASSERT_TRUE(fake_->EndConnection());  // the system reports the hung-up line's end
    ASSERT_TRUE(log_.WaitFor(kUserEnded, std::chrono::seconds(5)));
    // The user's end clears the connector's entry name.
    EXPECT_EQ(c->entryName, "");

    c->Connect();
    ASSERT_TRUE(Eventually([&] { return fake_->Watching(); }));
    // Connect sets autoReconnect again after Disconnect cleared it, so this line's drop is
    // reported as kDropped rather than as a user end.
    EXPECT_TRUE(c->autoReconnect);
    ASSERT_TRUE(fake_->EndConnection());  // the line drops
    // 19 events: two attempts of 8 each, plus kDisconnecting and kUserEnded between them, plus
    // kDropped at the end.
    std::vector<Ev> seen = log_.WaitForCount(19, std::chrono::seconds(5));
    ASSERT_EQ(seen.size(), 19u);
    EXPECT_EQ(seen.back(), kDropped);
    const std::vector<Ev> attempt = Join({{kConnecting, kCalling}, kFiveTexts, {kConnected}});
    EXPECT_EQ(seen, Join({attempt, {kDisconnecting, kUserEnded}, attempt, {kDropped}}));

    std::vector<std::string> routes = Only(fake_->Calls(), {"route", "hangup"});
    std::vector<std::string> want;
    // For each of the two connections: route type 0 adds its route before the hang-up and deletes
    // it after, type 1 adds its own route, and types 2 to 4 run no route command.
    for (int i = 0; i < 2; ++i) {
      if (routeType == 0) want.push_back("route add0");
      if (routeType == 1) want.push_back("route add1");
      want.push_back("hangup");  // by Disconnect, then by the watcher on the drop
      if (routeType == 0) want.push_back("route delete");
    }
    EXPECT_EQ(routes, want);
    // The log line about DeleteRoute appears only for route type 0.
    EXPECT_EQ(Log().find("已经执行了DeleteRoute") != std::string::npos, routeType == 0);
  }
}

// The next attempt starts while the previous one is still finishing (its
// dial has returned, it has not yet taken its outcome): neither may take the
// other's outcome, so neither times out nor hangs up the live line.
TEST_F(DialerAttempt, AnAttemptFinishingDuringTheNextKeepsItsOutcome) {
  BaseVpner* c = Make(VPN_PPTP);
  c->dialWaitMs = 300;
  fake_->script = kAllProgress;
  // The second attempt is run from within the first one's dial, so it happens entirely after the
  // first has dialled and before it takes its outcome.
  fake_->afterDial = [c] { c->DoConnect(); };
  c->DoConnect();
  const std::vector<Ev> attempt = Join({{kConnecting, kCalling}, kFiveTexts, {kConnected}});
  // Each attempt shows its full success sequence, and the calls show two dials with no hang-up.
  EXPECT_EQ(log_.Events(), Join({attempt, attempt}));
  EXPECT_EQ(Only(fake_->Calls(), {"dial", "hangup"}),
            (std::vector<std::string>{"dial volanacc-pptp", "dial volanacc-pptp"}));
}

TEST_F(DialerAttempt, AnErrorAfterTheTimeOutIsIgnored) {
  BaseVpner* c = Make(VPN_PPTP);
  // The script stops after opening the port, so this attempt ends on its 20-unit wait.
  c->dialWaitMs = 20;
  fake_->script = {{DIAL_OPEN_PORT, 0}};
  c->DoConnect();
  ASSERT_EQ(log_.Events().back(), (Ev{2, 3, "Call failed, no answer in time"}));
  const size_t n = log_.Events().size();
  // An error reported after the time-out adds no event and no second hang-up; the single hangup
  // comes from the time-out.
  BaseVpner::RasDialCallback(DIAL_CONNECT_DEVICE, 678);
  EXPECT_EQ(log_.Events().size(), n);
  EXPECT_EQ(Only(fake_->Calls(), {"hangup"}), std::vector<std::string>{"hangup"});
  log_.Clear();
  // A second attempt on the same connector gets a fresh wait.
  fake_->script = kAllProgress;
  // The reused connector's new attempt is not cut short by the earlier time-out: it runs to
  // kConnected.
  c->DoConnect();
  EXPECT_EQ(log_.Events().back(), kConnected);
}

TEST_F(DialerAttempt, NoEndIsReportedWhenTheEndCannotBeWatched) {
  BaseVpner* c = Make(VPN_PPTP, 0);
  fake_->script = kAllProgress;
  // The fake cannot watch this line's end. The watcher still tries ("watch"), and the 50 ms sleep
  // gives any wrong report time to show up.
  fake_->watchable = false;
  c->DoConnect();
  ASSERT_TRUE(Eventually([&] {
    auto calls = fake_->Calls();
    return std::find(calls.begin(), calls.end(), "watch") != calls.end();
  }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(log_.Events().back(), kConnected);
  // Nothing is watching, so the fake has no line end to report.
  EXPECT_FALSE(fake_->EndConnection());
}

TEST_F(DialerAttempt, DestroyWakesTheWatcherAndReportsNothing) {
  BaseVpner* c = Make(VPN_PPTP, 0);
  fake_->script = kAllProgress;
  c->DoConnect();
  ASSERT_TRUE(Eventually([&] { return fake_->Watching(); }));
  const size_t n = log_.Events().size();
  // Destroy wakes the waiting watcher without an event being reported, and clears the
  // current-connector pointer.
  c->Destroy();
  // c_ is cleared so that the fixture holds no pointer to the destroyed connector.
  c_ = nullptr;
  EXPECT_EQ(log_.Events().size(), n);
  EXPECT_EQ(BaseVpner::s_pInstance, nullptr);
}

TEST_F(DialerAttempt, IkeAndSstpImportTheCaCertificateOnSupportedSystemsOnly) {
  const std::string ca = tree_.Dir() + "cert" + platform::DirSeparator() + "ca.crt";
  for (int type : {VPN_IPSEC, VPN_SSTP}) {
    // For IPSEC and SSTP, building the connector imports the CA file from the tree's cert
    // directory; a PPTP connector imports nothing.
    Make(type);
    EXPECT_EQ(Only(fake_->Calls(), {"import"}), std::vector<std::string>{"import " + ca});
  }
  Make(VPN_PPTP);
  EXPECT_EQ(Only(fake_->Calls(), {"import"}), std::vector<std::string>{});
  auto fake = std::make_unique<FakeDialer>();
  FakeDialer* f = fake.get();
  // Built with false, as on a system without support, the connector makes no dialer call at all,
  // not even the import.
  IpsecVpner* old = new IpsecVpner(false, std::move(fake));
  EXPECT_EQ(f->Calls(), std::vector<std::string>{});
  old->Destroy();
}

}  // namespace

namespace {

// Without Vista support, IPSEC|SSTP come first. Each protocol the dialer cannot dial is then added
// once, and empty pieces are dropped. For example, false with "PPTP|L2TP|SSTP" gives
// "IPSEC|SSTP|PPTP|L2TP", with SSTP not repeated.
TEST(UnsupportedProtocols, AddsWhatTheDialerCannotDialOnce) {
  struct Case {
    bool vista;
    const char* undialable;
    const char* want;
  } cases[] = {
      {true, "", ""},
      {false, "", "IPSEC|SSTP"},
      {true, "PPTP|L2TP|SSTP", "PPTP|L2TP|SSTP"},
      {false, "PPTP|L2TP|SSTP", "IPSEC|SSTP|PPTP|L2TP"},
      {false, "IPSEC", "IPSEC|SSTP"},
      {true, "|PPTP||", "PPTP"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UnsupportedProtocolsFor(c.vista, c.undialable), c.want) << c.vista << c.undialable;
  // This system: whatever it cannot dial is left out, and what it lists are
  // dialer protocols only.
  const std::string here = UnsupportedProtocols();
  // OVPN and NULL never appear in the list for this system.
  for (const char* name : {"OVPN", "NULL"}) EXPECT_EQ(here.find(name), std::string::npos) << here;
}

}  // namespace
