#pragma once
// A recording main-window view, a scripted system seam and connectors that
// only note what they were asked, for the connection control. The view is
// strict: a UI call from a thread other than the one that made it fails the
// test.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mainwnd/connection_control.h"
#include "vpn/connector.h"

// A connector that starts nothing; the test reports its events with SetState
// (from any thread, as a worker would).
class FakeConnector : public Connector {
 public:
  void Destroy() override { delete this; }
  void Connect() override {
    ++connects;
    servers.push_back(vpnType);
    ports.push_back(servicePort);
  }
  void Disconnect() override { ++disconnects; }

  int connects = 0;
  int disconnects = 0;
  std::vector<int> servers;  // vpnType at each Connect
  std::vector<std::string> ports;
};

// Deleter for the connectors a test owns.
struct DestroyConnector {
  void operator()(Connector* c) const { c->Destroy(); }
};

class RecordingView : public ConnectionView {
 public:
  RecordingView() : ui_(std::this_thread::get_id()) {}

  void ShowStatus(const std::string& text) override { Ui(); status = text; }
  void ShowProtocolLabel(const std::string& text) override { Ui(); curtype = text; }
  void ShowRouteLabel(const std::string& text) override { Ui(); curmode = text; }
  void ShowErrorStrip(const std::string& text) override { Ui(); error = text; }
  void EnableButton(ConnButton b, bool on) override { Ui(); enabled[ConnButtonName(b)] = on; }
  void SetConnectButtonText(const std::string& text) override { Ui(); connectText = text; }
  bool LatencyPassRunning() override { Ui(); return latencyRunning; }
  void SetTrayIcon(int id) override { Ui(); trayIcon = id; }
  void ShowBalloon(const std::string& text, bool hide) override {
    Ui();
    balloons.push_back(text + (hide ? " /hide" : " /show"));
  }
  void ShowMessageBox(const std::string& text) override { Ui(); messages.push_back(text); }
  void ShowNotice(const std::string& key, const std::string& title) override {
    Ui();
    notices.push_back(key + " " + title);
  }
  void LockNodeList(bool lock) override { Ui(); locked = lock; }
  void SetConnectedRowIndex(int row) override { Ui(); connectedRow = row; }
  void SetConnectedNodeName(const std::string& name) override { Ui(); connectedName = name; }
  void SetTimer(int id, int ms) override {
    Ui();
    timers[id] = ms;
    ++timerStarts;
  }
  void KillTimer(int id) override { Ui(); timers.erase(id); }
  void PostVpnEvent() override {
    posts++;
    if (std::this_thread::get_id() != ui_) postsFromWorkers++;
  }

  bool Enabled(ConnButton b) { return enabled.count(ConnButtonName(b)) && enabled[ConnButtonName(b)]; }

  std::string status, curtype, curmode, error, connectText, connectedName = "-";
  std::map<std::string, bool> enabled;
  bool latencyRunning = false;
  int trayIcon = 0;
  std::vector<std::string> balloons, messages, notices;
  bool locked = false;
  int connectedRow = -2;
  std::map<int, int> timers;
  int timerStarts = 0;
  std::atomic<int> posts{0};
  std::atomic<int> postsFromWorkers{0};

 private:
  void Ui() { EXPECT_EQ(std::this_thread::get_id(), ui_) << "a view call off the UI thread"; }
  std::thread::id ui_;
};

// Connectors by registry kind, as the real registry shares them: PPTP and
// L2TP one, the four OpenVPN kinds one, IPSEC one, SSTP one.
class FakeSystem : public ConnectionSystem {
 public:
  FakeSystem() {
    for (auto& c : kinds) c.reset(new FakeConnector);
  }
  static int Kind(int protocol) {
    if (protocol <= 1) return 0;
    if (protocol <= 5) return 1;
    return protocol - 4;
  }
  FakeConnector& For(int protocol) { return *static_cast<FakeConnector*>(kinds[Kind(protocol)].get()); }

  Connector* CreateConnector(int protocol) override {
    if (protocol < 0 || protocol > 7) return nullptr;
    if (failCreate) return nullptr;
    return kinds[Kind(protocol)].get();
  }
  std::string UnsupportedProtocols() override {
    ++unsupportedAsked;
    return unsupported;
  }
  std::int64_t Now() override { return now; }
  unsigned Random() override { return random; }
  bool ReconnectOn() override { return reconn; }
  bool HideOnConnect() override { return hide; }
  void Log(const std::string& line) override { log.push_back(line); }

  std::array<std::unique_ptr<Connector, DestroyConnector>, 4> kinds;
  std::string unsupported;
  int unsupportedAsked = 0;
  std::int64_t now = 0;
  unsigned random = 0;
  bool reconn = true;
  bool hide = false;
  bool failCreate = false;
  std::vector<std::string> log;
};
