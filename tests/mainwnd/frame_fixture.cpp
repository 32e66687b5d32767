/*
 * Builds the main window tests' inputs and opens the window on the headless driver. NodeRecord and
 * AccountReplyOf compose the pipe-separated sign-in reply the frame is built from. SetUp must run
 * before Open: it sets the driver's work area, installs texts and skin, writes version.ini and
 * stores credentials. Open points every FrameHooks callback at counters and vectors in the
 * fixture, and keeps raw pointers to the fake connection and echoer whose unique_ptrs it hands to
 * the frame. TearDown destroys leftover windows, newest first, before removing the installed
 * files.
 */
#include "frame_fixture.h"

#include <chrono>
#include <thread>

#include "../windows/windows_fixture.h"
#include "account/endpoints.h"
#include "platform/fs.h"
#include "settings/setting_store.h"
#include "shell/paths.h"
#include "ui/controls/list.h"
#include "ui/core/window_registry.h"

std::string NodeRecord(const std::string& area, const std::string& name, const std::string& ip,
                       const std::string& online, const std::string& max,
                       const std::string& connecttype) {
  std::string r = "area," + area + "|nasname," + name + "|IP," + ip + "|info,desc " + name +
                  "|allow,1";
  if (!online.empty()) r += "|onlineusers," + online;
  if (!max.empty()) r += "|maxusers," + max;
  return r + "|connecttype," + connecttype;
}

std::string AccountReplyOf(const std::vector<std::string>& records, const std::string& srvid) {
  // The header ends with "srvid,<srvid>_" and the records follow straight after the underscore,
  // joined by ';': two records A and B with the default srvid give "...srvid,5_A;B", and no
  // records leave the reply ending in "5_".
  std::string reply = "yes|srvtype,vip|expiration,2030-01-01 00:00:00|srvid," + srvid + "_";
  for (size_t i = 0; i < records.size(); ++i) reply += (i ? ";" : "") + records[i];
  return reply;
}

void FrameTest::SetUp() {
  drv.SetWorkArea({0, 0, 1280, 800});
  drv.SetIdleLimit(3000);
  dir = InstallTestTextsAndSkin();
  // The config folder must exist before WriteVersionFile writes version.ini into it.
  std::filesystem::create_directories(ConfigDir());
  WriteVersionFile();
  // Stored credentials let the window open as a signed-in account.
  Settings().SetUsername("alice");
  Settings().SetPassword("s3cret");
}

void FrameTest::TearDown() {
  // Each round destroys the newest live window and pumps so its destruction completes; the
  // 20-round cap stops the loop even if a window stays in the list.
  for (int i = 0; i < 20 && !ui::LiveWindows().empty(); ++i) {
    ui::LiveWindows().back()->Destroy();
    drv.Pump();
  }
  RemoveTestTextsAndSkin(dir);
}

void FrameTest::WriteVersionFile() {
  std::string ini = "[URL]\r\n";
  const std::pair<const char*, const char*> urls[] = {{"myURL", kMyUrl},
                                                      {"payURL", kPayUrl},
                                                      {"creditURL", kCreditUrl},
                                                      {"navURL", kNavUrl},
                                                      {"helpURL", kHelpUrl}};
  // Each URL goes through EncodeUrlValue and each line ends in CRLF; a failed write stops only
  // this helper, since ASSERT_TRUE returns from the void function it is in.
  for (const auto& [key, url] : urls) ini += std::string(key) + "=" + EncodeUrlValue(url) + "\r\n";
  ASSERT_TRUE(platform::WriteFileBytes(ConfigDir() + "version.ini", ini));
}

CVolanFrame* FrameTest::Open(const std::string& reply, bool shaped) {
  FrameHooks hooks;
  hooks.openUrl = [this](const std::string& url) { opened.push_back(url); };
  hooks.openSettings = [this](CVolanFrame&) { ++settingsOpened; };
  hooks.quit = [this] { ++quits; };
  hooks.showNotice = [this](CVolanFrame&, const std::string& key, const std::string&) {
    notices.push_back(key);
  };
  hooks.shapedWindow = shaped;
  hooks.makeConnection = [this](CVolanFrame& f) {
    auto c = std::make_unique<FakeConnection>(f);
    conn = c.get();
    return c;
  };
  auto fake = std::make_unique<FakeIcmpEchoer>();
  echoer = fake.get();
  frame = new CVolanFrame(reply, std::move(fake), std::move(hooks));
  // Only a shaped window gets an owner, its background window.
  ui::WindowWnd* owner = frame->Shaped() ? frame->Shaped()->BackgroundWindow() : nullptr;
  if (!frame->Create(owner, "volan", ui::UIWS_OVERLAPPEDWINDOW, 0, 0, 0, 800, 572)) {
    // On a failed Create the frame is deleted and `frame` reset, so later helpers do not use a
    // half-made window.
    delete frame;
    frame = nullptr;
    ADD_FAILURE() << "no main window";
    return nullptr;
  }
  frame->ShowMainWindow();
  drv.Pump();
  return frame;
}

std::string FrameTest::TextOf(const char* name) {
  ui::Control* c = Find(name);
  // A missing control yields "<missing name>", so a text comparison fails with the control's name
  // instead of dereferencing null.
  return c ? c->GetText() : "<missing " + std::string(name) + ">";
}

ui::Control* FrameTest::RowPart(int index, const char* name) {
  ui::Control* row = frame->RowAt(index);
  // Null when the frame has no row at that index.
  return row ? row->FindByName(name) : nullptr;
}

bool FrameTest::ClickIn(const char* cls, const char* control) {
  ui::WindowWnd* w = drv.FindWindowByClass(cls);
  // Short-circuits to false when no live window has that class.
  return w && drv.Click(*w, control);
}

void FrameTest::WaitForProbes() {
  // Alternates Pump with 1 ms sleeps so results posted by probe workers reach the frame; gives up
  // after 2000 rounds, and the last Pump handles anything posted during the final sleep.
  for (int i = 0; i < 2000 && frame->Latency().PendingProbes() > 0; ++i) {
    drv.Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  drv.Pump();
}
