// The connect controls without a window: a recording view, connectors that
// only note their calls, events reported as the connectors' workers would.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "connector_events.h"
#include "fake_connection.h"
#include "mainwnd/connection_control.h"
#include "mainwnd/node_list_model.h"
#include "settings/date_helpers.h"
#include "shell/language.h"

namespace {

// With a byte order mark: without one a language file is read in the
// system's code page on Windows.
constexpr const char* kTexts =
    "\xEF\xBB\xBF[String]\n"
    "AUTO=Automatic\nAUTO2=auto\nNULL=None\n"
    "route_ipscope=Scope\nroute_global=Global\nroute_domain=Domain\n"
    "str_connect_failed=Connect failed\nstr_tap_failed=No TAP\n"
    "str_connecting=Connecting\nstr_connect_ok=Connected\nstr_un_connected=Idle\n"
    "str_connect_break=Broken\nbtn_connect=Connect\nstr_disconnected_btn=Disconnect\n"
    "msg_choose_server=Choose a server\n";

// Builds a row in the pipe-separated key,value form that ReadNodeRow parses. allow defaults to
// "1"; the refusal test passes spellings of -1.
NodeRow Node(const std::string& name, const std::string& area, const std::string& ip,
             const std::string& connType, const std::string& allow = "1") {
  return ReadNodeRow("area," + area + "|nasname," + name + "|IP," + ip + "|info,x|allow," + allow +
                     "|onlineusers,1|maxusers,10|connecttype," + connType);
}

// One window's worth: the view and system outlive the control.
struct Rig {
  RecordingView view;
  FakeSystem system;
  NodeListModel model;
  // Members are built in declaration order, so the control, which is constructed from the three
  // members above, is made last and destroyed first.
  ConnectionControl control{view, system, model};

  // Sums Connect calls over the connectors at indices 0, 2, 6 and 7. The walks below also dial
  // protocols 1, 3 and 5 and expect those calls in this sum.
  int Connects() {
    int n = 0;
    for (int p : {0, 2, 6, 7}) n += system.For(p).connects;
    return n;
  }
  // The connector of the current attempt reports, then the window thread
  // handles the posted message.
  void Report(const Ev& e) {
    // ASSERT_NE returns only from this helper, so a missing connector fails the test while the
    // caller goes on.
    ASSERT_NE(control.CurrentConnector(), nullptr);
    control.CurrentConnector()->SetState(e.state, e.event, e.text);
    control.DeliverVpnEvents();
  }
  // index is the list row of the node; the reconnect tests use it to see which row is marked
  // connected.
  void Select(const NodeRow& row, int index = 0) { ASSERT_TRUE(control.SelectNode(index, row)); }
  void Choose(const std::string& protocol) {
    ASSERT_TRUE(control.OnProtocolNotify(protocol, ProtocolSender::Chooser));
  }
};

class ConnectionControlTest : public ::testing::Test {
 protected:
  // Every test sees the English texts of kTexts; TearDown loads an empty table, so ids show
  // unchanged afterwards.
  void SetUp() override { LoadLanguageFromText("eng", kTexts); }
  void TearDown() override { LoadLanguageFromText("eng", ""); }
};

// Protocol numbers used here: 0 PPTP, 1 L2TP, 2 OVPN-UDP, 3 OVPN-TCP, 5 OVPN-TCP+, 6 IPSEC, 7
// SSTP. Each walk drops the unsupported entries, dials the rest from the second on under the AUTO2
// label, then takes one last step under the AUTO label that dials the last entry again. With a
// single entry only that last step is left.
TEST_F(ConnectionControlTest, AutoWalksTheOfferedProtocolsInOrder) {
  struct Step {
    int protocol;
    const char* curtype;
    const char* port;
  };
  struct Walk {
    const char* connType;
    const char* unsupported;
    std::vector<Step> steps;
  } walks[] = {
      {"PPTP=1723#L2TP=1701#OVPN-UDP=1194#", "",
       {{1, "L2TP(auto)", "1701"}, {2, "OVPN-UDP(auto)", "1194"}, {2, "Automatic", "1194"}}},
      {"PPTP=1723#IPSEC=500#SSTP=443#", "",
       {{6, "IPSEC (auto)", "500"}, {7, "SSTP (auto)", "443"}, {7, "Automatic", "443"}}},
      // What this machine cannot dial is never tried.
      {"PPTP=1723#IPSEC=500#L2TP=1701#SSTP=443#", "IPSEC|SSTP",
       {{1, "L2TP(auto)", "1701"}, {1, "Automatic", "1701"}}},
      {"OVPN-UDP+=1195#OVPN-TCP+=8443#", "PPTP|L2TP",
       {{5, "OVPN-TCP+(auto)", "8443"}, {5, "Automatic", "8443"}}},
      // One protocol: the AUTO entry tries it.
      {"OVPN-TCP=443#", "", {{3, "Automatic", "443"}}},
  };
  for (const Walk& w : walks) {
    SCOPED_TRACE(w.connType);
    Rig r;
    r.system.unsupported = w.unsupported;
    r.Select(Node("n1", "美国", "10.0.0.1", w.connType));
    // Before any connect, the label shows the chosen protocol only when more than one is offered
    // and the choice is not AUTO; otherwise it reads Automatic.
    EXPECT_EQ(r.view.curtype, r.control.OfferedProtocols().size() > 1 &&
                                      r.control.ChosenProtocol() != "AUTO"
                                  ? r.control.ChosenProtocol()
                                  : "Automatic");
    r.control.OnConnectClick();
    for (size_t i = 0; i < w.steps.size(); ++i) {
      const Step& s = w.steps[i];
      SCOPED_TRACE(i);
      // Each failure of the previous round must have started exactly one more connect, so after
      // step i there have been i+1.
      ASSERT_EQ(r.Connects(), static_cast<int>(i + 1));
      FakeConnector& c = r.system.For(s.protocol);
      EXPECT_EQ(c.servers.back(), s.protocol);
      EXPECT_EQ(c.ports.back(), s.port);
      EXPECT_EQ(c.serverAddress, "10.0.0.1");
      EXPECT_EQ(r.view.curtype, s.curtype);
      EXPECT_EQ(r.view.status, "Connecting");
      EXPECT_TRUE(r.view.locked);
      EXPECT_FALSE(r.view.Enabled(ConnButton::Protocol));
      EXPECT_TRUE(r.control.AutoInProgress());
      // A step ends with connecting then failed; a failure on the last step ends the walk instead
      // of starting another.
      r.Report(kConnecting);
      r.Report(kFailed);
    }
    // After the final failure the next index is back at 0, the view is unlocked, and the failure
    // text is on the strip.
    EXPECT_EQ(r.Connects(), static_cast<int>(w.steps.size()));
    EXPECT_FALSE(r.control.AutoInProgress());
    EXPECT_EQ(r.control.AutoNextIndex(), 0);
    EXPECT_FALSE(r.view.locked);
    EXPECT_TRUE(r.view.Enabled(ConnButton::Connect));
    EXPECT_EQ(r.view.error, "Connect failed");
  }
}

TEST_F(ConnectionControlTest, AutoWalkEndsOnSuccessAndTheLabelReturnsAfterDisconnect) {
  Rig r;
  r.Select(Node("n1", "美国", "10.0.0.1", "PPTP=1723#L2TP=1701#OVPN-UDP=1194#"));
  r.control.OnConnectClick();
  // This failure is the L2TP step's; the connecting and connected that follow come from the
  // OVPN-UDP step, which ends the walk.
  r.Report(kFailed);  // L2TP
  r.Report(kConnecting);
  r.Report(kConnected);  // OVPN-UDP
  EXPECT_FALSE(r.control.AutoInProgress());
  EXPECT_EQ(r.control.AutoNextIndex(), 0);
  EXPECT_EQ(r.view.curtype, "OVPN-UDP(auto)");
  EXPECT_EQ(r.view.trayIcon, kTrayIconConnected);
  EXPECT_EQ(r.view.connectText, "Disconnect");
  // "/show" follows because the fake system's hide flag is off; the reconnect test turns it on to
  // get "/hide".
  EXPECT_EQ(r.view.balloons.back(), "Connected[n1] /show");
  EXPECT_TRUE(r.view.Enabled(ConnButton::Connect));

  // Pressing connect while connected disconnects; the button waits for the end.
  r.control.OnConnectClick();
  // The disconnect goes to the connector of the connected protocol, OVPN-UDP at index 2.
  EXPECT_EQ(r.system.For(2).disconnects, 1);
  EXPECT_FALSE(r.view.Enabled(ConnButton::Connect));
  EXPECT_EQ(r.view.error, "");
  r.Report(kDisconnecting);
  r.Report(kUserEnded);
  EXPECT_TRUE(r.view.Enabled(ConnButton::Connect));
  EXPECT_EQ(r.view.connectText, "Connect");
  // AUTO is still the choice, so the label goes back from the step's name to Automatic.
  EXPECT_EQ(r.view.curtype, "Automatic");
  EXPECT_EQ(r.view.status, "Idle");
  EXPECT_EQ(r.view.trayIcon, kTrayIconIdle);
  EXPECT_EQ(r.view.connectedName, "");
  // A user-ended tunnel starts no reconnect timer.
  EXPECT_EQ(r.view.timerStarts, 0);
  EXPECT_EQ(r.Connects(), 2);
}

TEST_F(ConnectionControlTest, AFixedProtocolStaysFixedAndIsNotWalked) {
  Rig r;
  r.Select(Node("n1", "美国", "10.0.0.1", "PPTP=1723#OVPN-TCP=443#"));
  r.Choose("OVPN-TCP");
  EXPECT_TRUE(r.control.ManualProtocol());
  EXPECT_EQ(r.control.CurrentProtocolName(), "OVPN-TCP");
  EXPECT_EQ(r.view.curtype, "OVPN-TCP");
  r.control.OnConnectClick();
  // The chosen OVPN-TCP is dialled as type 3; its failure starts nothing further, so Connects
  // stays 1.
  EXPECT_EQ(r.system.For(3).servers.back(), 3);
  r.Report(kFailed);
  EXPECT_EQ(r.Connects(), 1);

  // A node without it applies its first protocol; the choice comes back.
  r.Select(Node("n2", "日本", "10.0.0.2", "L2TP=1701#"), 1);
  // n2 offers only L2TP, so index 1 is applied while the manual flag and the remembered choice
  // stay; n3 offers OVPN-TCP again and gets index 3 back.
  EXPECT_EQ(r.control.ProtocolIndex(), 1);
  EXPECT_TRUE(r.control.ManualProtocol());
  r.Select(Node("n3", "日本", "10.0.0.3", "PPTP=1723#OVPN-TCP=443#"), 2);
  EXPECT_EQ(r.control.ProtocolIndex(), 3);
  EXPECT_EQ(r.control.ChosenProtocol(), "OVPN-TCP");

  // Choosing AUTO clears the manual flag but leaves the index at 3; only the label changes.
  r.Choose("AUTO");
  EXPECT_FALSE(r.control.ManualProtocol());
  EXPECT_EQ(r.control.CurrentProtocolName(), "AUTO");
  EXPECT_EQ(r.control.ProtocolIndex(), 3);
  EXPECT_EQ(r.view.curtype, "Automatic");
  // Names that are not protocols, such as a plain click or the NULL entry, are not taken.
  EXPECT_FALSE(r.control.OnProtocolNotify("click", ProtocolSender::Chooser));
  EXPECT_FALSE(r.control.OnProtocolNotify("NULL", ProtocolSender::Chooser));
}

TEST_F(ConnectionControlTest, RouteModeFollowsChoiceAndNode) {
  // Each step acts on the same control, in order.
  struct Step {
    const char* area;          // select a node of this area, or
    const char* notification;  // send this route notification
    int mode, pref;
    const char* areaAtChoice;
    const char* curmode;
  } steps[] = {
      {"美国", nullptr, 0, 0, "", "Scope"},
      {nullptr, "route_global", 2, 2, "美国", "Global"},
      {"日本", nullptr, 2, 2, "美国", "Global"},  // global chosen abroad stays
      {"中国", nullptr, 2, 2, "美国", "Global"},
      {nullptr, "route_ipscope", 1, 1, "中国", "Scope"},
      {"中国移动", nullptr, 1, 1, "中国", "Scope"},  // scope chosen in China stays
      {"美国", nullptr, 0, 1, "中国", "Scope"},
      {nullptr, "route_domain", 3, 3, "美国", "Domain"},
      {"日本", nullptr, 0, 3, "美国", "Scope"},
      {"中国", nullptr, 2, 3, "美国", "Global"},
  };
  // pref keeps the last route choice and areaAtChoice the area of the node selected when it was
  // made; mode is derived for each node from them. For example, with route_domain chosen in 美国, a
  // 日本 node gets 0 and a 中国 node gets 2, both with pref 3. Scope chosen in 中国 gives 1 in China
  // (中国移动 too) and 0 abroad. Global chosen abroad stays 2 everywhere. Modes 0 and 1 both show
  // Scope.
  Rig r;
  int row = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.area ? s.area : s.notification);
    if (s.area) r.Select(Node("n", s.area, "10.0.0.1", "PPTP=1723#"), row++);
    if (s.notification) {
      EXPECT_TRUE(r.control.OnRouteNotify(s.notification));
    }
    EXPECT_EQ(r.control.RouteMode(), s.mode);
    EXPECT_EQ(r.control.RouteModePref(), s.pref);
    EXPECT_EQ(r.control.RouteAreaAtChoice(), s.areaAtChoice);
    EXPECT_EQ(r.view.curmode, s.curmode);
  }
  // The connector gets the mode.
  r.control.OnConnectClick();
  // The last mode, 2 for the 中国 node, is what the PPTP connector receives as its route type.
  EXPECT_EQ(r.system.For(0).routeType, 2);
  // A protocol name is not a route notification.
  EXPECT_FALSE(r.control.OnRouteNotify("PPTP"));
}

// A notice comes only with the reminder flag set and a readable expiration whose remaining whole
// hours fall below zero. An expiration at the current hour, seen half an hour later, counts -1 and
// stops the connect; seen within that hour it counts 0 and connects.
TEST_F(ConnectionControlTest, ExpiryCheckStopsTheConnectWithANotice) {
  const std::int64_t now = ParseExpiry("2026-12-13 12");
  struct Case {
    bool flag;
    const char* expiration;
    std::int64_t now;
    bool notice;
  } cases[] = {
      {true, "2026-12-13 11", now, true},          // an hour ago
      {true, "2026-12-13 12", now + 1800, true},   // half an hour ago counts -1
      {true, "2026-12-13 12", now, false},         // ends now: 0 hours
      {true, "2026-12-14", now, false},
      {true, "", now, false},                      // unreadable: connect
      {true, "soon", now, false},
      {false, "2020-01-01", now, false},           // no reminder set
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.expiration) + (c.flag ? " flag" : ""));
    Rig r;
    r.model.SetAccountReply(std::string("yes|srvtype,vip|expiration,") + c.expiration + "|srvid,4_");
    // now comes from the fake system's clock, so the cases do not depend on the real time.
    r.system.now = c.now;
    r.control.SetExpiryReminder(c.flag);
    r.Choose("PPTP");
    r.Select(Node("n1", "美国", "10.0.0.1", "PPTP=1723#"));
    r.control.OnConnectClick();
    // A notice means no connector was called and the view stays unlocked; otherwise exactly one
    // connect locks it.
    EXPECT_EQ(r.view.notices.size(), c.notice ? 1u : 0u);
    if (c.notice) {
      EXPECT_EQ(r.view.notices[0], "expire VIP到期提醒");
    }
    EXPECT_EQ(r.Connects(), c.notice ? 0 : 1);
    EXPECT_EQ(r.view.locked, !c.notice);
  }
}

TEST_F(ConnectionControlTest, AnExpiryFoundDuringAnAutoWalkEndsIt) {
  Rig r;
  r.model.SetAccountReply("yes|srvtype,vip|expiration,2026-12-13|srvid,4_");
  r.system.now = ParseExpiry("2026-12-14");
  r.Select(Node("n1", "美国", "10.0.0.1", "PPTP=1723#L2TP=1701#OVPN-UDP=1194#"));
  r.control.OnConnectClick();
  // The reminder is set only after the first step has started, so the first connect passes. The
  // check runs again before the next step, where the notice ends the walk with no second connect.
  r.control.SetExpiryReminder(true);  // the notice check ran meanwhile
  r.Report(kFailed);
  EXPECT_EQ(r.view.notices, std::vector<std::string>{"expire VIP到期提醒"});
  EXPECT_EQ(r.Connects(), 1);
  EXPECT_FALSE(r.control.AutoInProgress());
  EXPECT_EQ(r.control.AutoNextIndex(), 0);
  EXPECT_FALSE(r.view.locked);
}

TEST_F(ConnectionControlTest, RefusalsBeforeAnyConnector) {
  {
    Rig r;  // no node selected
    r.control.OnConnectClick();
    EXPECT_EQ(r.view.messages, std::vector<std::string>{"Choose a server"});
    EXPECT_EQ(r.Connects(), 0);
  }
  // Each spelling must count as -1, so the allow value is read past a leading blank and up to
  // trailing characters.
  for (const char* allow : {"-1", " -1", "-1x"}) {
    Rig r;  // a node the account may not use
    r.Choose("PPTP");
    r.Select(Node("vip", "美国", "10.0.0.1", "PPTP=1723#", allow));
    r.control.OnConnectClick();
    EXPECT_EQ(r.view.notices, std::vector<std::string>{"naslist VIP线路提醒"}) << allow;
    EXPECT_EQ(r.Connects(), 0);
    EXPECT_EQ(r.view.connectedName, "-") << "a refused node is never the connected one";
    EXPECT_FALSE(r.view.locked);
  }
  {
    Rig r;  // nothing this machine can dial
    r.system.unsupported = "IPSEC|SSTP";
    r.Select(Node("n", "美国", "10.0.0.1", "IPSEC=500#SSTP=443#"));
    // With both offered protocols undialable only AUTO is left, and connecting then asks for a
    // server instead of starting an empty walk.
    EXPECT_EQ(r.control.OfferedProtocols(), std::vector<std::string>{"AUTO"});
    r.control.OnConnectClick();
    EXPECT_EQ(r.view.messages, std::vector<std::string>{"Choose a server"});
    EXPECT_FALSE(r.control.AutoInProgress());
    EXPECT_EQ(r.Connects(), 0);
  }
  {
    Rig r;  // the shown list became empty
    r.Choose("PPTP");
    r.Select(Node("n", "美国", "10.0.0.1", "PPTP=1723#"));
    // ClearChoices sets both the protocol and the route mode to their none values, so the next
    // connect is refused with a single message.
    r.control.ClearChoices();
    EXPECT_EQ(r.control.ProtocolIndex(), kNoProtocol);
    EXPECT_EQ(r.control.RouteMode(), kNoRouteMode);
    EXPECT_EQ(r.view.curtype, "None");
    EXPECT_EQ(r.view.curmode, "None");
    r.control.OnConnectClick();
    EXPECT_EQ(r.Connects(), 0);
    EXPECT_EQ(r.view.messages.size(), 1u);
  }
}

TEST_F(ConnectionControlTest, BadNodeValuesNeverReachAConnector) {
  struct Case {
    const char* ip;
    const char* connType;
  } cases[] = {
      {"1.2.3", "PPTP=1723#"},          {"10.0.0.1;reboot", "PPTP=1723#"},
      {"10.0.0.1", "PPTP=abc#"},        {"10.0.0.1", "PPTP=0#"},
      {"10.0.0.1", "PPTP=2000-1000#"},  {"10.0.0.1", "PPTP=1723 --up x#"},
      {"10.0.0.1", "L2TP=1701#"},       // no cell for the chosen protocol
  };
  // Each case must be refused before any connector call: a short address, an address with extra
  // text, a port that is not a number, zero, a range running backwards, a port with extra words,
  // and a protocol the node has no cell for.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ip) + " " + c.connType);
    Rig r;
    r.Select(Node("n", "美国", c.ip, c.connType));
    r.Choose("PPTP");
    r.control.OnConnectClick();
    EXPECT_EQ(r.Connects(), 0);
    EXPECT_EQ(r.view.error, "Connect failed");
    EXPECT_EQ(r.view.status, "Idle");
    EXPECT_FALSE(r.view.locked);
    EXPECT_TRUE(r.view.Enabled(ConnButton::Connect));
    EXPECT_EQ(r.view.connectedName, "");
  }
  // A name holding line breaks stays one log entry of one line: the
  // service cannot forge lines of the log.
  {
    Rig r;
    // The address also holds a line break, so the connect is refused, yet the node's log line is
    // still written.
    r.Select(Node("a\r\nforged line\x1b", "美国", "10.0.0.1\nup x", "PPTP=1723#"));
    r.Choose("PPTP");
    r.control.OnConnectClick();
    EXPECT_EQ(r.Connects(), 0);
    ASSERT_FALSE(r.system.log.empty());
    for (const std::string& line : r.system.log) {
      EXPECT_EQ(line.find_first_of("\r\n\x1b"), std::string::npos) << line;
    }
    // Each of CR, LF and ESC becomes one space: "a", two spaces, "forged line", one space, then
    // the " | VPN_TYPE" separator, which gives two spaces at each place.
    EXPECT_EQ(r.system.log.front().rfind("a  forged line  | VPN_TYPE", 0), 0u) << r.system.log.front();
  }
  // In AUTO mode a bad cell is one failed step; the walk goes on.
  Rig r;
  // 17o1 holds a letter, so L2TP fails as a step without calling its connector; the first connect
  // seen is OVPN-UDP's.
  r.Select(Node("n", "美国", "10.0.0.1", "PPTP=1723#L2TP=17o1#OVPN-UDP=1194#"));
  r.control.OnConnectClick();
  EXPECT_EQ(r.Connects(), 1);
  EXPECT_EQ(r.system.For(2).servers.back(), 2);
  EXPECT_EQ(r.view.curtype, "OVPN-UDP(auto)");
}

// The table fits low + random % (high - low): over 10000-20000, random 9999 gives 19999 and 10000
// wraps to 10000, and the empty span 5000-5000 gives low. A single port ignores random, a repeated
// label uses its first cell, and an absent protocol or a "-" cell gives an empty port.
TEST_F(ConnectionControlTest, PortOfTheSelectedRow) {
  struct Case {
    const char* connType;
    const char* protocol;
    unsigned random;
    const char* port;
  } cases[] = {
      {"OVPN-UDP=10000-20000#", "OVPN-UDP", 0, "10000"},
      {"OVPN-UDP=10000-20000#", "OVPN-UDP", 9999, "19999"},
      {"OVPN-UDP=10000-20000#", "OVPN-UDP", 10000, "10000"},
      {"OVPN-UDP=5000-5000#", "OVPN-UDP", 3, "5000"},
      {"OVPN-UDP=1194#", "OVPN-UDP", 3, "1194"},
      {"OVPN-UDP=1194#OVPN-UDP=53#", "OVPN-UDP", 0, "1194"},  // the first label
      {"PPTP=1723#OVPN-UDP=1194#", "OVPN-TCP", 0, ""},
      {"OVPN-UDP=-#", "OVPN-UDP", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.connType) + " " + c.protocol);
    Rig r;
    // The number the fake system supplies when a port is picked from a range.
    r.system.random = c.random;
    r.Select(Node("n", "美国", "10.0.0.1", c.connType));
    r.Choose(c.protocol);
    EXPECT_EQ(r.control.GetProtocolPort(), c.port);
  }
}

// While connecting or connected, protocol and route notifications are still taken (true) but
// change nothing, and a new node is refused. Clearing, a reconnect tick and, while connecting, a
// connect click have no effect. A click while connected is left out because it disconnects.
TEST_F(ConnectionControlTest, CommandsAreIgnoredWhileBusy) {
  for (const Ev& busy : {kConnecting, kConnected}) {
    SCOPED_TRACE(busy.state);
    Rig r;
    r.Choose("PPTP");
    r.Select(Node("n1", "美国", "10.0.0.1", "PPTP=1723#L2TP=1701#"));
    r.control.OnConnectClick();
    r.Report(busy);
    const auto offered = r.control.OfferedProtocols();
    const std::string curtype = r.view.curtype, curmode = r.view.curmode;

    EXPECT_TRUE(r.control.OnProtocolNotify("L2TP", ProtocolSender::Chooser));
    EXPECT_TRUE(r.control.OnProtocolNotify("AUTO", ProtocolSender::Chooser));
    EXPECT_TRUE(r.control.OnRouteNotify("route_global"));
    EXPECT_FALSE(r.control.SelectNode(1, Node("n2", "中国", "10.0.0.2", "SSTP=443#")));
    r.control.ClearChoices();
    r.control.OnTimer(TIMER_RECONNECT);
    if (busy.state == STATE_CONNECTING) r.control.OnConnectClick();

    EXPECT_EQ(r.control.ProtocolIndex(), 0);
    EXPECT_TRUE(r.control.ManualProtocol());
    EXPECT_EQ(r.control.CurrentProtocolName(), "PPTP");
    EXPECT_EQ(r.control.RouteMode(), 0);
    EXPECT_EQ(r.control.OfferedProtocols(), offered);
    EXPECT_EQ(r.control.SelectedRowIndex(), 0);
    EXPECT_EQ(r.view.curtype, curtype);
    EXPECT_EQ(r.view.curmode, curmode);
    EXPECT_EQ(r.Connects(), 1);
    EXPECT_EQ(r.system.For(0).disconnects, 0);
  }
}

TEST_F(ConnectionControlTest, ReconnectsAfterADropAtMostTwiceUntilOneSucceeds) {
  Rig r;
  r.Choose("L2TP");
  r.Select(Node("n1", "美国", "10.0.0.1", "L2TP=1701#"), 4);
  r.control.OnConnectClick();
  r.Report(kConnected);
  EXPECT_EQ(r.control.ReconnectCount(), 0);

  // Each row: what the connection does, then what the control must show.
  struct Step {
    const char* what;
    Ev event;         // reported by the connector; state 0 event 0: a timer tick
    bool timer;       // TIMER_RECONNECT running afterwards
    int count;        // ReconnectCount afterwards
    int connects;     // Connect calls so far
  } steps[] = {
      {"drop", kDropped, true, 1, 1},
      {"tick", {0, 0, ""}, false, 1, 2},
      {"back up", kConnected, false, 0, 2},
      {"drop again", kDropped, true, 1, 2},
      {"tick", {0, 0, ""}, false, 1, 3},
      {"first retry fails", kFailed, true, 2, 3},
      {"tick", {0, 0, ""}, false, 2, 4},
      {"second retry fails", kFailed, false, 3, 4},
  };
  // Trace: a drop sets a 3000 ms timer with count 1, and its tick dials (connect 2) and stops the
  // timer; success resets the count to 0. After the second drop each tick dials, each failed retry
  // sets the timer again and raises the count, and the failure that brings the count to 3 sets no
  // timer, which gives two retries for one drop.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.event.event == 0) {
      r.control.OnTimer(TIMER_RECONNECT);
    } else {
      r.Report(s.event);
    }
    EXPECT_EQ(r.view.timers.count(TIMER_RECONNECT) == 1, s.timer);
    if (s.timer) {
      EXPECT_EQ(r.view.timers[TIMER_RECONNECT], 3000);
    }
    EXPECT_EQ(r.control.ReconnectCount(), s.count);
    EXPECT_EQ(r.system.For(1).connects, s.connects);
    EXPECT_EQ(r.system.For(1).serverAddress, "10.0.0.1");
    EXPECT_EQ(r.system.For(1).ports.back(), "1701");
  }
  // balloons[0] is the connect balloon, so [1] belongs to the first drop.
  EXPECT_EQ(r.view.balloons[1], "Broken /show");
  // The reconnects keep the row selected at the first connect.
  EXPECT_EQ(r.view.connectedRow, 4);
}

TEST_F(ConnectionControlTest, ReconnectNeedsTheSettingAndYieldsToTheUser) {
  {
    Rig r;
    // With the reconnect setting off, a drop is shown but starts no timer.
    r.system.reconn = false;
    r.Choose("PPTP");
    r.Select(Node("n1", "美国", "10.0.0.1", "PPTP=1723#"));
    r.control.OnConnectClick();
    r.Report(kConnected);
    r.Report(kDropped);
    EXPECT_EQ(r.view.timerStarts, 0);
    EXPECT_EQ(r.view.balloons.back(), "Broken /show");
  }
  {
    // The list is unlocked after the drop: the user picks another node and
    // connects before the timer; the pending reconnect is dropped.
    Rig r;
    r.system.hide = true;
    r.Choose("PPTP");
    r.Select(Node("n1", "美国", "10.0.0.1", "PPTP=1723#"));
    r.control.OnConnectClick();
    r.Report(kConnected);
    EXPECT_EQ(r.view.balloons.back(), "Connected[n1] /hide");
    r.Report(kDropped);
    ASSERT_EQ(r.view.timers.count(TIMER_RECONNECT), 1u);
    r.Select(Node("n2", "日本", "10.0.0.2", "PPTP=1723#"), 1);
    // A user's connect to another node kills the pending timer and dials the new node.
    r.control.OnConnectClick();
    EXPECT_EQ(r.view.timers.count(TIMER_RECONNECT), 0u);
    EXPECT_EQ(r.system.For(0).serverAddress, "10.0.0.2");
    r.control.OnTimer(TIMER_RECONNECT);  // a tick already on its way
    // The stale tick must not dial, so the only second connect is the user's.
    EXPECT_EQ(r.system.For(0).connects, 2);
    r.Report(kFailed);  // a user's attempt: no automatic retry
    EXPECT_EQ(r.view.timers.count(TIMER_RECONNECT), 0u);
  }
  {
    // A reconnect goes to the node that dropped, whatever is selected now.
    Rig r;
    r.Choose("PPTP");
    r.Select(Node("n1", "美国", "10.0.0.1", "PPTP=1723#"), 3);
    r.control.OnConnectClick();
    r.Report(kConnected);
    r.Report(kDropped);
    r.Select(Node("n2", "日本", "10.0.0.2", "PPTP=1723#"), 5);
    r.control.OnTimer(TIMER_RECONNECT);
    EXPECT_EQ(r.system.For(0).serverAddress, "10.0.0.1");
    EXPECT_EQ(r.view.connectedRow, 3);
    EXPECT_EQ(r.view.connectedName, "n1");
  }
}

// An id found in the language table is shown as its text; any other text, such as a composed
// message, is shown and logged as it arrived.
TEST_F(ConnectionControlTest, FailureTextsReachStripStatusAndLog) {
  struct Case {
    const char* textId;
    const char* shown;
  } cases[] = {
      {"str_tap_failed", "No TAP"},
      {"str_connect_failed", "Connect failed"},
      {"错误691-认证失败", "错误691-认证失败"},  // composed texts pass unchanged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.textId);
    Rig r;
    // With a latency pass running, the Ping button must stay disabled after the failure even
    // though the other buttons come back.
    r.view.latencyRunning = true;
    r.Choose("OVPN-UDP");
    r.Select(Node("n1", "美国", "10.0.0.1", "OVPN-UDP=1194#"));
    r.control.OnConnectClick();
    EXPECT_EQ(r.view.connectedName, "n1");
    EXPECT_EQ(r.system.log.back(), "n1 | VPN_TYPE 2 | ROUTE_TYPE 0");
    r.Report(kConnecting);
    r.Report({2, 3, c.textId});
    EXPECT_EQ(r.view.error, c.shown);
    EXPECT_EQ(r.system.log.back(), c.shown);
    EXPECT_EQ(r.view.status, "Idle");
    EXPECT_EQ(r.control.StatusId(), "str_un_connected");
    EXPECT_EQ(r.view.trayIcon, kTrayIconIdle);
    EXPECT_EQ(r.view.connectedName, "");
    EXPECT_EQ(r.view.connectText, "Connect");
    EXPECT_TRUE(r.view.Enabled(ConnButton::Connect));
    EXPECT_TRUE(r.view.Enabled(ConnButton::Route));
    EXPECT_FALSE(r.view.Enabled(ConnButton::Ping)) << "a latency pass runs";
    // The next attempt clears the strip.
    r.control.OnConnectClick();
    EXPECT_EQ(r.view.error, "");
  }
}

// The worker only posts: both reports are queued and counted as posts from another thread, and the
// view keeps its state until DeliverVpnEvents runs on this thread.
TEST_F(ConnectionControlTest, EventsReachTheControlOnlyThroughTheWindowThread) {
  Rig r;
  r.Select(Node("n1", "美国", "10.0.0.1", "PPTP=1723#L2TP=1701#OVPN-UDP=1194#"));
  r.control.OnConnectClick();  // L2TP
  Connector* dialer = r.control.CurrentConnector();
  std::thread worker([&] {
    dialer->SetState(STATE_CONNECTING, EV_PROGRESS, "str_calling");
    dialer->SetState(STATE_FAILED, EV_FAILED, "str_connect_failed");
  });
  worker.join();
  EXPECT_EQ(r.view.postsFromWorkers.load(), 2);
  EXPECT_EQ(r.view.status, "Connecting") << "nothing shown before the window handles the message";
  EXPECT_EQ(r.Connects(), 1);
  // Delivering the queued failure ends the L2TP step and starts OVPN-UDP.
  r.control.DeliverVpnEvents();
  EXPECT_EQ(r.Connects(), 2);  // OVPN-UDP
  EXPECT_EQ(r.control.CurrentConnector(), &r.system.For(2));

  // A late word from the dialer of the previous step changes nothing.
  dialer->SetState(STATE_CONNECTED, EV_CONNECTED, "str_connect_ok");
  r.control.DeliverVpnEvents();
  // The event comes from a connector that is no longer current, so it is dropped.
  EXPECT_NE(r.view.trayIcon, kTrayIconConnected);
  EXPECT_TRUE(r.control.AutoInProgress());

  // Once detached nothing is queued or posted any more.
  r.control.DetachFromConnectors();
  const int posts = r.view.posts.load();
  r.system.For(2).SetState(STATE_CONNECTED, EV_CONNECTED, "str_connect_ok");
  EXPECT_EQ(r.view.posts.load(), posts);
  EXPECT_TRUE(r.system.For(2).observers.empty());
  EXPECT_TRUE(r.system.For(0).observers.empty());
}

TEST_F(ConnectionControlTest, ExitDisconnectsAndSwitchesReconnectOff) {
  Rig r;
  // PrepareExit returns false with nothing to end. Once connected it returns true and asks the
  // connector to disconnect, after which a drop starts no reconnect timer.
  EXPECT_FALSE(r.control.PrepareExit());
  r.Choose("PPTP");
  r.Select(Node("n1", "美国", "10.0.0.1", "PPTP=1723#"));
  r.control.OnConnectClick();
  r.Report(kConnected);
  EXPECT_TRUE(r.control.PrepareExit());
  EXPECT_EQ(r.system.For(0).disconnects, 1);
  EXPECT_FALSE(r.view.Enabled(ConnButton::Connect));
  r.Report(kDropped);
  EXPECT_EQ(r.view.timerStarts, 0);
  EXPECT_FALSE(r.control.IsConnected());
}

TEST_F(ConnectionControlTest, TextsShownAgainAfterALanguageChange) {
  Rig r;
  r.Select(Node("n1", "美国", "10.0.0.1", "PPTP=1723#L2TP=1701#"));
  r.control.OnConnectClick();
  LoadLanguageFromText("chs", "\xEF\xBB\xBF[String]\nAUTO2=自动\nstr_connecting=连接中\nroute_ipscope=智能\n"
                              "btn_connect=连接\n");
  // RefreshTexts shows every label again from its id with the new table; an id missing from the
  // table shows as itself.
  r.control.RefreshTexts();
  EXPECT_EQ(r.view.curtype, "L2TP(自动)");
  EXPECT_EQ(r.view.status, "连接中");
  EXPECT_EQ(r.view.curmode, "智能");
  EXPECT_EQ(r.view.connectText, "连接");
  // An id without a text shows itself.
  r.control.SetStatusText("str_nowhere");
  EXPECT_EQ(r.view.status, "str_nowhere");
}

}  // namespace
