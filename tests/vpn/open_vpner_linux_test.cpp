// The OpenVPN connector with the Linux host, against a stand-in "openvpn"
// in the program's OpenVPN folder (the Linux host prefers one there): the
// credentials through the file the command line names (a pipe), and the stop
// that has to escalate from SIGTERM to SIGKILL because the stand-in ignores
// SIGTERM.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <fstream>

#include "ci_need.h"
#include "platform/fs.h"
#include "platform/openvpn_os.h"
#include "platform/process.h"
#include "settings/setting_store.h"
#include "shell/log.h"
#include "shell/paths.h"
#include "temp_dir.h"
#include "vpn/open_vpner.h"
#include "connector_events.h"

namespace {

using std::chrono::seconds;



// Reads the file given with --auth-user-pass as OpenVPN does (user name,
// then password, one a line), says where it came from, and takes no notice
// of SIGTERM. Without such a file it would have to prompt, and with no
// terminal it fails the way OpenVPN does.
const char* const kStandIn = R"SH(#!/bin/sh
trap '' TERM
echo "stand-in starting"
auth=""
while [ $# -gt 0 ]; do
  if [ "$1" = "--auth-user-pass" ]; then auth="$2"; fi
  shift
done
if [ -z "$auth" ]; then echo "ERROR: could not read Auth username from stdin"; exit 1; fi
{ read -r user; read -r pass; } < "$auth"
echo "user=$user from $auth ($(stat -L -c %F "$auth"))"
if [ "$pass" != "pw-s3cret" ]; then echo "AUTH: Received control message: AUTH_FAILED"; exit 0; fi
echo "Initialization Sequence Completed"
exec sleep 100
)SH";

class LinuxHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/dev/net/tun", R_OK | W_OK) != 0) VOLAN_SKIP_OR_FAIL_IN_CI() << "needs a usable /dev/net/tun";
    InitPathsFrom(dir_.File("volan"));
    ResetLog();
    ASSERT_TRUE(platform::CreateDir(dir_.File("openvpn")));
    ASSERT_TRUE(platform::WriteFileBytes(dir_.File("openvpn/openvpn"), kStandIn));
    chmod(dir_.File("openvpn/openvpn").c_str(), 0700);
    ASSERT_TRUE(platform::WriteFileBytes(dir_.File("openvpn/template.ovpn"), "remote {ip} {port}\n"));
    Settings().SetUsername("alice");
    Settings().SetPassword("pw-s3cret");
    vpner_ = new OpenVpner();
    vpner_->Attach(&log_);
    vpner_->SetServer(4, 2, "10.8.0.1", "1194");
  }
  void TearDown() override {
    if (vpner_) vpner_->Destroy();
  }
  std::string Read(const std::string& name) {
    return platform::ReadFileBytes(dir_.File(name)).value_or("<missing>");
  }

  TempDir dir_;
  EventLog log_;
  OpenVpner* vpner_ = nullptr;
};

TEST_F(LinuxHostTest, CredentialsThroughAPipeAndStopEscalatesToKill) {
  vpner_->Connect();
  ASSERT_TRUE(log_.WaitFor({3, 4, "str_connect_ok"}, seconds(20))) << Read("openvpn.log");
  const auto asked = std::chrono::steady_clock::now();
  vpner_->Disconnect();
  // SIGTERM goes unheeded; the kill after the grace time ends it.
  ASSERT_TRUE(log_.WaitFor({0, 1, ""}, seconds(30))) << Read("openvpn.log");
  EXPECT_GE(std::chrono::steady_clock::now() - asked, seconds(4));
  EXPECT_EQ(log_.Events(), (std::vector<Ev>{{1, 2, "str_connecting"},
                                            {3, 4, "str_connect_ok"},
                                            {4, 5, "str_disconnecing"},
                                            {0, 1, ""}}));
  // The credentials came through a pipe, never a file on disk.
  const std::string out = Read("openvpn.log");
  EXPECT_EQ(out.rfind("Openvpn Connect...", 0), 0u) << out;
  EXPECT_NE(out.find("user=alice from /dev/fd/3 (fifo)\nInitialization Sequence Completed\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("Enter Auth"), std::string::npos) << out;
  EXPECT_EQ(out.find("pw-s3cret"), std::string::npos) << out;
}

// A run of the program that died left its OpenVPN recorded: the next start
// ends that one. A record whose process id now names another process (same
// id, other start time) ends nothing.
TEST_F(LinuxHostTest, AStaleChildOfACrashedRunIsEndedButARecycledIdIsNot) {
  const std::string record = platform::OpenVpnRecordFile(OpenVpnDir());
  int error = 0;
  platform::ChildProcess stale = platform::StartHiddenChild("sleep 300", {}, &error);
  ASSERT_TRUE(stale.Valid()) << error;
  ASSERT_TRUE(platform::RecordChild(record, stale));
  vpner_->Connect();
  ASSERT_TRUE(log_.WaitFor({3, 4, "str_connect_ok"}, seconds(20))) << Read("openvpn.log");
  EXPECT_TRUE(stale.Wait(5000).has_value()) << "the recorded child still runs";
  // While connected, the record names the running OpenVPN.
  EXPECT_TRUE(platform::PathExists(record));

  platform::ChildProcess other = platform::StartHiddenChild("sleep 300", {}, &error);
  ASSERT_TRUE(other.Valid());
  vpner_->Disconnect();
  ASSERT_TRUE(log_.WaitFor({0, 1, ""}, seconds(30)));
  EXPECT_FALSE(platform::PathExists(record));
  std::string boot;
  {
    std::ifstream f("/proc/sys/kernel/random/boot_id");
    f >> boot;
  }
  ASSERT_TRUE(platform::WriteFileBytes(record, boot + " " + std::to_string(other.Id()) + " 1\n"));
  log_.Clear();
  vpner_->Connect();
  ASSERT_TRUE(log_.WaitFor({3, 4, "str_connect_ok"}, seconds(20)));
  EXPECT_FALSE(other.Wait(300).has_value()) << "a process with a recycled id was ended";
  (void)other.Kill();
  other.Wait(5000);
}

TEST_F(LinuxHostTest, RefusedPasswordEndsTheAttempt) {
  Settings().SetPassword("wrong");
  vpner_->Connect();
  ASSERT_TRUE(log_.WaitFor({2, 3, "str_connect_failed"}, seconds(20))) << Read("openvpn.log");
  EXPECT_EQ(log_.Events(), (std::vector<Ev>{{1, 2, "str_connecting"}, {2, 3, "str_connect_failed"}}));
}

}  // namespace
