// The connector model: registry, observers, and the threads and events of the
// dialer connectors.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "routing/temp_tree.h"
#include "vpn/base_vpner.h"
#include "vpn/connector_registry.h"
#include "vpn/fake_dialer.h"
#include "vpn/ipsec_vpner.h"
#include "vpn/open_vpner.h"
#include "vpn/sstp_vpner.h"
#include "connector_events.h"

namespace {



// The predicate is polled every 5 ms, ms/5 times (1000 for the default 5000), with one last check
// after the final sleep.
template <class Pred>
bool Eventually(Pred p, int ms = 5000) {
  for (int i = 0; i < ms / 5; ++i) {
    if (p()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return p();
}

class ConnectorTest : public ::testing::Test {
 protected:
  // Destroying the connectors after each test means the next test's CreateConnector builds new
  // ones.
  void TearDown() override { DestroyConnectors(); }
  std::string Log() const { return tree_.Read("Zepra.log"); }
  TempTree tree_;
};

// Types 0 and 1 share key 0, types 2 to 5 share key 1, 6 maps to 2 and 7 to 3. Types 8, 9 and -1
// have no key and get no connector.
TEST_F(ConnectorTest, RegistryHandsOutOneConnectorPerKind) {
  struct Case {
    int vpnType;
    int key;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 2}, {7, 3},
               {8, -1}, {-1, -1}, {9, -1}};
  Connector* first[4] = {};
  for (const Case& c : cases) {
    EXPECT_EQ(ConnectorKey(c.vpnType), c.key) << c.vpnType;
    Connector* got = CreateConnector(c.vpnType);
    if (c.key < 0) {
      EXPECT_EQ(got, nullptr) << c.vpnType;
      continue;
    }
    ASSERT_NE(got, nullptr) << c.vpnType;
    // The first connector handed out for a key is recorded; every later type with that key must
    // return the same pointer.
    if (!first[c.key]) first[c.key] = got;
    EXPECT_EQ(got, first[c.key]) << c.vpnType;
  }
  EXPECT_NE(dynamic_cast<BaseVpner*>(first[0]), nullptr);
  EXPECT_EQ(dynamic_cast<IpsecVpner*>(first[0]), nullptr);
  EXPECT_NE(dynamic_cast<OpenVpner*>(first[1]), nullptr);
  auto* ipsec = dynamic_cast<IpsecVpner*>(first[2]);
  auto* sstp = dynamic_cast<SstpVpner*>(first[3]);
  ASSERT_TRUE(ipsec && sstp);
  // The shared key-0 connector starts as VPN_NULL with route type 4, in the idle state.
  EXPECT_EQ(first[0]->vpnType, VPN_NULL);
  EXPECT_EQ(first[0]->routeType, 4);
  EXPECT_EQ(first[0]->state, STATE_IDLE);
  EXPECT_EQ(ipsec->vpnType, VPN_IPSEC);
  EXPECT_EQ(sstp->vpnType, VPN_SSTP);

  // Handing out an existing dialer connector makes it the current one.
  EXPECT_EQ(BaseVpner::s_pInstance, sstp);
  // Type 1 maps to key 0, so it makes first[0] current again; type 6 then makes ipsec current.
  // OpenVpner keeps its own instance pointer, which these calls leave alone.
  CreateConnector(1);
  EXPECT_EQ(BaseVpner::s_pInstance, first[0]);
  CreateConnector(6);
  EXPECT_EQ(BaseVpner::s_pInstance, ipsec);
  EXPECT_EQ(OpenVpner::s_pInstance, first[1]);

  DestroyConnectors();
  EXPECT_EQ(BaseVpner::s_pInstance, nullptr);
  EXPECT_EQ(OpenVpner::s_pInstance, nullptr);
  // A fresh registry makes fresh connectors.
  Connector* again = CreateConnector(0);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->vpnType, VPN_NULL);
}

TEST_F(ConnectorTest, ObserversRunOnceEachInOrderAndSeeTheNewState) {
  BaseVpner* c = static_cast<BaseVpner*>(CreateConnector(0));
  EventLog a, b;
  c->Attach(&a);
  c->Attach(&b);
  c->Attach(&a);  // no second registration
  c->Attach(nullptr);
  // Four calls leave three entries: the second attach of a adds nothing, and a and b keep their
  // order of registration.
  ASSERT_EQ(c->observers.size(), 3u);
  EXPECT_EQ(c->observers[0], &a);
  EXPECT_EQ(c->observers[1], &b);

  c->SetState(STATE_CONNECTING, EV_PROGRESS, "str_connecting");
  c->SetState(STATE_CONNECTED, EV_CONNECTED, "str_connect_ok");
  std::vector<Ev> want = {{1, 2, "str_connecting"}, {3, 4, "str_connect_ok"}};
  EXPECT_EQ(a.Events(), want);
  EXPECT_EQ(b.Events(), want);
  // A plain SetState leaves detail at 0 and detailText empty; EventText gives back the last text.
  EXPECT_EQ(c->detail, 0);
  EXPECT_EQ(c->detailText, "");
  EXPECT_EQ(c->EventText(), "str_connect_ok");

  // SetServer's arguments in order: route type, dialer type, address, port.
  c->SetServer(0, VPN_L2TP, "10.1.2.3", "1701");
  EXPECT_EQ(c->routeType, 0);
  EXPECT_EQ(c->vpnType, VPN_L2TP);
  EXPECT_EQ(c->serverAddress, "10.1.2.3");
  EXPECT_EQ(c->servicePort, "1701");
}

// The dialer connector's threads: their log lines, and an attempt on a
// system where no service the dialer needs opens ends as a service failure.
TEST_F(ConnectorTest, DialerAttemptFailsOnTheServiceCheck) {
  for (int vpnType : {VPN_PPTP, VPN_L2TP, VPN_IPSEC, VPN_SSTP}) {
    auto dialer = std::make_unique<FakeDialer>();
    // With no services at all, no service the dialer needs can be opened.
    dialer->services.clear();
    BaseVpner* c = vpnType == VPN_IPSEC  ? new IpsecVpner(true, std::move(dialer))
                   : vpnType == VPN_SSTP ? new SstpVpner(true, std::move(dialer))
                                         : new BaseVpner(std::move(dialer));
    EventLog r;
    c->Attach(&r);
    c->SetServer(2, vpnType, "10.0.0.1", "443");
    c->Connect();
    std::vector<Ev> want = {{1, 2, "str_connecting"}, {2, 3, "str_rasservicefail"}};
    // Exactly two events arrive: connecting, then the service failure. There is no timeout or
    // hang-up event.
    EXPECT_EQ(r.WaitForCount(2, std::chrono::milliseconds(5000)), want) << vpnType;
    // Give a wrong extra event a moment to show up.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(r.Events().size(), 2u) << vpnType;
    c->Destroy();
  }
  std::string log = Log();
  EXPECT_NE(log.find("开始连接线程ConnectThread\n"), std::string::npos);
  EXPECT_NE(log.find("进入连接线程ConnectThread\n"), std::string::npos);
  EXPECT_NE(log.find("开始准备连接DoConnect\n"), std::string::npos);
}

TEST_F(ConnectorTest, DisconnectReportsOnlyWhenConnectedAndAlwaysClearsReconnect) {
  struct Case {
    int stateBefore;
    std::vector<Ev> events;
  } cases[] = {
      {STATE_CONNECTED, {{4, 5, "str_disconnecing"}}},
      {STATE_CONNECTING, {}},
      {STATE_IDLE, {}},
      {STATE_FAILED, {}},
  };
  for (const Case& k : cases) {
    // A new connector for each case, because DestroyConnectors runs at the end of every iteration.
    auto* c = static_cast<BaseVpner*>(CreateConnector(VPN_PPTP));
    EventLog r;
    c->Attach(&r);
    c->state = k.stateBefore;
    c->autoReconnect = true;
    c->Disconnect();
    // The disconnect runs on another thread, so the test waits for autoReconnect to clear before
    // it checks the events.
    ASSERT_TRUE(Eventually([&] { return !c->autoReconnect; })) << k.stateBefore;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Only a connected connector reports disconnecting; from any other state Disconnect is silent
    // but still clears autoReconnect.
    EXPECT_EQ(r.Events(), k.events) << k.stateBefore;
    DestroyConnectors();
  }
}

TEST_F(ConnectorTest, IkeAndSstpDoNothingOnOldSystems) {
  for (bool sstp : {false, true}) {
    IpsecVpner* c = sstp ? new SstpVpner(false) : new IpsecVpner(false);
    EXPECT_EQ(c->vpnType, sstp ? VPN_SSTP : VPN_IPSEC);
    // Construction alone makes the connector current, and Destroy clears that pointer again.
    EXPECT_EQ(BaseVpner::s_pInstance, c);
    EventLog r;
    c->Attach(&r);
    c->state = STATE_CONNECTED;
    c->Connect();
    c->Disconnect();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(r.Events().empty());
    // Connect and Disconnect both return without work on an old system, so no event arrives and
    // autoReconnect keeps its earlier value.
    EXPECT_TRUE(c->autoReconnect);  // no disconnect thread ran
    c->Destroy();
    EXPECT_EQ(BaseVpner::s_pInstance, nullptr);
  }
  // Neither connector logged anything about ConnectThread.
  EXPECT_EQ(Log().find("ConnectThread"), std::string::npos);

  // The same type on a supported system does disconnect: it reports once and clears autoReconnect.
  IpsecVpner* modern = new IpsecVpner(true);
  EventLog r;
  modern->Attach(&r);
  modern->state = STATE_CONNECTED;
  modern->Disconnect();
  std::vector<Ev> want = {{4, 5, "str_disconnecing"}};
  EXPECT_EQ(r.WaitForCount(1, std::chrono::milliseconds(5000)), want);
  ASSERT_TRUE(Eventually([&] { return !modern->autoReconnect; }));
  modern->Destroy();
}

// An observer that dies must be able to leave first: after Detach returns no
// Update of it runs, not even one that had already begun on a worker.
TEST_F(ConnectorTest, DetachWaitsForARunningUpdateAndEndsTheCalls) {
  BaseVpner* c = static_cast<BaseVpner*>(CreateConnector(0));
  class Slow : public StateObserver {
   public:
    void Update(StateSubject*) override {
      entered = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      ++calls;
      left = true;
    }
    std::atomic<bool> entered{false}, left{false};
    std::atomic<int> calls{0};
  } slow;
  EventLog other;
  c->Attach(&slow);
  c->Attach(&other);
  // The worker's notification reaches the slow observer first, and that observer stays inside
  // Update for 300 ms.
  std::thread worker([&] { c->SetState(STATE_CONNECTING, EV_PROGRESS, "str_connecting"); });
  ASSERT_TRUE(Eventually([&] { return slow.entered.load(); }));
  // Detach blocks until the running Update has returned, which is why left already holds when
  // Detach returns.
  c->Detach(&slow);
  EXPECT_TRUE(slow.left);
  worker.join();
  c->SetState(STATE_FAILED, EV_FAILED, "str_call_failed");
  // The later SetState is not delivered to the detached observer; the other observer still got
  // both events.
  EXPECT_EQ(slow.calls, 1);
  EXPECT_EQ(other.Events(), (std::vector<Ev>{{1, 2, "str_connecting"}, {2, 3, "str_call_failed"}}));
  // Detaching from inside its own Update does not wait for itself.
  class SelfDetach : public StateObserver {
   public:
    void Update(StateSubject* s) override {
      s->Detach(this);
      ++calls;
    }
    int calls = 0;
  } self;
  c->Attach(&self);
  // The first notification detaches the observer from within its own Update without a deadlock,
  // and the second notification no longer reaches it.
  c->SetState(STATE_IDLE, EV_DISCONNECTED, "");
  c->SetState(STATE_IDLE, EV_DISCONNECTED, "");
  EXPECT_EQ(self.calls, 1);
}

// Two workers reporting at once: each state arrives with its own event, and
// one notification ends before the next begins.
TEST_F(ConnectorTest, NotificationsOfOneConnectorAreSerialised) {
  BaseVpner* c = static_cast<BaseVpner*>(CreateConnector(0));
  class Checker : public StateObserver {
   public:
    void Update(StateSubject* s) override {
      auto* conn = static_cast<Connector*>(s);
      // overlap flags two Updates running at once, changed flags the event or state changing
      // during one Update, and mismatched flags a state arriving with the other worker's event.
      if (inside.exchange(true)) overlap = true;
      const int ev = conn->event;
      const int st = conn->state;
      std::this_thread::yield();
      if (conn->event != ev || conn->state != st) changed = true;
      if ((st == STATE_CONNECTING) != (ev == EV_PROGRESS)) mismatched = true;
      inside = false;
    }
    std::atomic<bool> inside{false}, overlap{false}, changed{false}, mismatched{false};
  } checker;
  c->Attach(&checker);
  auto hammer = [&](int st, int ev) {
    // 2000 notifications from each of the two threads, each with its own state and event pair.
    for (int i = 0; i < 2000; ++i) c->SetState(st, ev, "x");
  };
  std::thread a(hammer, STATE_CONNECTING, EV_PROGRESS);
  std::thread b(hammer, STATE_IDLE, EV_DROPPED);
  a.join();
  b.join();
  EXPECT_FALSE(checker.overlap);
  EXPECT_FALSE(checker.changed);
  EXPECT_FALSE(checker.mismatched);
}

TEST_F(ConnectorTest, ThreadsWithoutAConnectorOnlyLog) {
  ASSERT_EQ(BaseVpner::s_pInstance, nullptr);
  // With no current connector, both thread entry points return 0 after only logging that the
  // instance is null.
  EXPECT_EQ(BaseVpner::ConnectThread(), 0);
  EXPECT_EQ(BaseVpner::DisconnectThread(), 0);
  EXPECT_NE(Log().find("进入连接线程ConnectThread\ns_pInstance 为Null\n"), std::string::npos)
      << Log();
}

}  // namespace
