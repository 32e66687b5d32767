// The OpenVPN connector with the Windows host: the adapter listing, the
// driver installer, OpenVPN on pipes and the named exit event, against a
// stand-in program (fake_openvpn.exe) copied in as openvpn.exe and
// tapinstall.exe.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/openvpn_os.h"
#include "platform/process_info.h"
#include "settings/setting_store.h"
#include "shell/log.h"
#include "shell/paths.h"
#include "temp_dir.h"
#include "vpn/open_vpner.h"
#include "connector_events.h"

namespace {

// The driver folder the host picks: by the system's bitness, not the build's.
std::string DriverDir() {
  return platform::Is64BitWindows() ? "driver_x64" : "driver_x86";
}

using std::chrono::seconds;



// The two failure constants share one text key and differ in their numbers, so the expected
// sequences below can tell the report during installation from the final one.
const Ev kInstalling{1, 2, "str_tap_installing"};
const Ev kTapOk{1, 2, "str_tap_ok"};
const Ev kTapFailedProgress{1, 2, "str_tap_failed"};
const Ev kTapFailed{2, 3, "str_tap_failed"};

// A header followed by one adapter line; the driver cases below write the header alone, which
// sends the attempt to the installer.
const char* const kListing =
    "Available TAP-WIN32 adapters [name, GUID]:\r\n"
    "'Local Area Connection 2' {4D36E972-E325-11CE-BFC1-08002BE10318}\r\n";

class WindowsHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitPathsFrom(dir_.File("volan.exe"));
    ResetLog();
    const std::string self = platform::ModuleFileName();
    // The fake program sits beside the running test binary: everything up to and including the
    // last backslash is kept, so C:\b\tests.exe gives C:\b\fake_openvpn.exe.
    const std::string fake = self.substr(0, self.rfind('\\') + 1) + "fake_openvpn.exe";
    std::error_code ec;
    std::filesystem::create_directories(platform::U8Path(OpenVpnDir() + DriverDir()), ec);
    // One fake serves as both openvpn.exe and the driver installer in the folder DriverDir()
    // picks.
    std::filesystem::copy_file(platform::U8Path(fake), platform::U8Path(OpenVpnDir() + "openvpn.exe"), ec);
    ASSERT_FALSE(ec) << ec.message();
    std::filesystem::copy_file(platform::U8Path(fake),
                               platform::U8Path(OpenVpnDir() + DriverDir() + "\\tapinstall.exe"), ec);
    ASSERT_FALSE(ec) << ec.message();
    Write("openvpn\\template.ovpn", "remote {ip} {port}\nproto {proto_name}\n");
    Write("openvpn\\adapters.txt", kListing);
    Settings().SetUsername("alice");
    // The first test connects with this password and the second fails with "nope", so only this
    // value is accepted.
    Settings().SetPassword("pw-s3cret");
    vpner_ = new OpenVpner();
    vpner_->Attach(&log_);
    vpner_->SetServer(4, 2, "10.8.0.1", "1194");
  }
  void TearDown() override {
    // Only a test that left the connector connected needs a disconnect, and waiting for kUserEnded
    // lets that end be logged before Destroy.
    if (vpner_->state == STATE_CONNECTED) {
      vpner_->Disconnect();
      log_.WaitFor(kUserEnded, seconds(20));
    }
    vpner_->Destroy();
  }
  void Write(const std::string& name, const std::string& text) {
    ASSERT_TRUE(platform::WriteFileBytes(dir_.File(name), text));
  }
  std::string Read(const std::string& name) {
    // A missing file reads as "<missing>", so failure messages still show something.
    return platform::ReadFileBytes(dir_.File(name)).value_or("<missing>");
  }

  TempDir dir_;
  EventLog log_;
  OpenVpner* vpner_ = nullptr;
};

TEST_F(WindowsHostTest, ConnectAndDisconnectThroughTheNamedEvent) {
  vpner_->Connect();
  ASSERT_TRUE(log_.WaitFor(kConnected, seconds(20))) << Read("openvpn.log");
  vpner_->Disconnect();
  ASSERT_TRUE(log_.WaitFor(kUserEnded, seconds(20))) << Read("openvpn.log");
  EXPECT_EQ(log_.Events(),
            (std::vector<Ev>{kConnecting, kConnected, kDisconnecting, kUserEnded}));
  const std::string out = Read("openvpn.log");
  EXPECT_EQ(out.rfind("Openvpn Connect...", 0), 0u) << out;
  EXPECT_EQ(Read("openvpn\\client.ovpn"), "remote 10.8.0.1 1194\nproto udp\n\n");
  EXPECT_NE(out.find("SIGTERM[hard,] received"), std::string::npos) << out;
  EXPECT_EQ(out.find("Enter Auth"), std::string::npos) << out;
  // The current directory is back at the program folder after the starts.
  EXPECT_EQ(platform::PathToUtf8(std::filesystem::current_path()) + "\\", ExeDir());
}

TEST_F(WindowsHostTest, WrongPasswordFails) {
  Settings().SetPassword("nope");
  vpner_->Connect();
  ASSERT_TRUE(log_.WaitFor(kFailed, seconds(20))) << Read("openvpn.log");
  EXPECT_EQ(log_.Events(), (std::vector<Ev>{kConnecting, kFailed}));
}

TEST_F(WindowsHostTest, AdapterListingAndDriverInstaller) {
  const struct {
    const char* name;
    const char* listing;
    const char* install;  // null: no tapinstall.exe
    std::vector<Ev> first;
  } cases[] = {
      {"listed", kListing, "", {kConnecting}},
      {"installed", "Available TAP-WIN32 adapters [name, GUID]:\r\n",
       "Device node created.\r\nDrivers installed successfully.\r\n",
       {kInstalling, kTapOk, kConnecting}},
      {"install failed", "Available TAP-WIN32 adapters [name, GUID]:\r\n",
       "UpdateDriverForPlugAndPlayDevices failed\r\n", {kInstalling, kTapFailedProgress, kTapFailed}},
      {"installer missing", "Available TAP-WIN32 adapters [name, GUID]:\r\n", nullptr,
       {kInstalling, kTapFailed}},
  };
  // A refused password ends every started attempt on its own.
  Settings().SetPassword("nope");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log_.Clear();
    // Clearing tapReady makes each case go through the adapter check again instead of reusing the
    // previous case's result.
    vpner_->tapReady = false;
    Write("openvpn\\adapters.txt", c.listing);
    if (c.install) {
      Write("openvpn\\" + DriverDir() + "\\install.txt", c.install);
    } else {
      // Only the last case deletes the installer, so the earlier cases still find tapinstall.exe.
      std::filesystem::remove(platform::U8Path(dir_.File("openvpn\\" + DriverDir() + "\\tapinstall.exe")));
    }
    // Calling the thread body directly runs the whole attempt on this thread, so every event is
    // logged by the time it returns.
    OpenVpner::OpenVpnConnectThread();  // runs the attempt to its end here
    std::vector<Ev> expected = c.first;
    // Cases that reached kConnecting then fail on the refused password, so kFailed is appended;
    // the failed installs never reach kConnecting.
    if (expected.back() == kConnecting) expected.push_back(kFailed);
    EXPECT_EQ(log_.Events(), expected);
  }
}

}  // namespace
