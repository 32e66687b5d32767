#pragma once
// The main window on the headless back end: the built skin, an English text
// table, a version file with page URLs, a signed-in account, a scripted
// echoer and a connection side the test drives. Main thread of the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fake_icmp.h"
#include "mainwnd/volan_frame.h"
#include "ui/backend/headless/headless.h"

// A connection side whose state the test sets; records what the window asks.
class FakeConnection : public FrameConnection {
 public:
  explicit FakeConnection(CVolanFrame& frame) : frame(frame) {}
  bool Busy() const override { return busy || connected; }
  bool Connected() const override { return connected; }
  void OnConnectClick() override { ++connectClicks; }
  void OnNodeSelected() override { selections.push_back(frame.SelectedRowIndex); }
  void SelectionChanged(int rowIndex) override { quietSelections.push_back(rowIndex); }
  bool OnNotify(ui::NotifyMsg& msg) override {
    notifications.push_back(msg.type);
    return true;
  }
  void OnVpnEvent() override { ++vpnEvents; }
  bool BeginExit() override {
    exitBegun = true;
    return Busy();
  }
  void ClearChoice() override { ++clearedChoices; }
  void ShowChoice() override { ++shownChoices; }
  void ShowStatusAgain() override { ++statusShown; }
  void SetExpiryReminderFlag(bool on) override { expiryFlag = on; }
  std::string CurrentProtocolName() const override { return "AUTO"; }
  std::vector<std::string> OfferedProtocols() const override { return {"PPTP", "AUTO"}; }
  int RouteMode() const override { return 2; }

  CVolanFrame& frame;
  bool busy = false;
  bool connected = false;
  bool exitBegun = false;
  bool expiryFlag = false;
  int connectClicks = 0, vpnEvents = 0, clearedChoices = 0, shownChoices = 0, statusShown = 0;
  std::vector<int> selections, quietSelections;
  std::vector<std::string> notifications;
};

// One node record; the fields the list reads.
std::string NodeRecord(const std::string& area, const std::string& name, const std::string& ip,
                       const std::string& online = "10", const std::string& max = "100",
                       const std::string& connecttype = "PPTP=1723#L2TP=1701#");
// An accepted reply with these records.
std::string AccountReplyOf(const std::vector<std::string>& records, const std::string& srvid = "5");

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes config/version.ini with the five page URLs below.
  void WriteVersionFile();
  // Creates and shows the window (windowinit runs); fails the test when no
  // window was made.
  CVolanFrame* Open(const std::string& reply, bool shaped = false);
  ui::Control* Find(const char* name) { return drv.Find(*frame, name); }
  std::string TextOf(const char* name);
  // Row `index`'s sub-control `name`.
  ui::Control* RowPart(int index, const char* name);
  // Runs `action` inside the next modal loop of this thread.
  void Later(std::function<void()> action) { drv.PostTask(std::move(action)); }
  // Clicks `control` of the first live window of `cls`; false when none.
  bool ClickIn(const char* cls, const char* control);
  // Pumps until the latency pass is over (workers run for real).
  void WaitForProbes();

  ui::HeadlessDriver drv;
  std::filesystem::path dir;
  CVolanFrame* frame = nullptr;
  FakeConnection* conn = nullptr;
  FakeIcmpEchoer* echoer = nullptr;
  std::vector<std::string> opened;
  std::vector<std::string> notices;
  int quits = 0;
  int settingsOpened = 0;

  static constexpr const char* kMyUrl = "http://acct.example/my.php?v=1";
  static constexpr const char* kPayUrl = "https://pay.example/pay.php?v=1";
  static constexpr const char* kCreditUrl = "http://credit.example/c.php?v=1";
  static constexpr const char* kNavUrl = "http://nav.example/";
  static constexpr const char* kHelpUrl = "http://help.example/";
};
