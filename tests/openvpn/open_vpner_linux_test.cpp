// The OpenVPN connector with the Linux host, against a stand-in "openvpn"
// in the program's OpenVPN folder (the Linux host prefers one there): the
// prompts through a terminal, and the stop that has to escalate from SIGTERM
// to SIGKILL because the stand-in ignores SIGTERM.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "ci_need.h"
#include "platform/fs.h"
#include "settings/setting_store.h"
#include "shell/log.h"
#include "shell/paths.h"
#include "temp_dir.h"
#include "vpn/open_vpner.h"
#include "connector_events.h"

namespace {

using std::chrono::seconds;



// Asks like OpenVPN (prompts on standard error, the password with the echo
// off) and, like OpenVPN at a prompt, takes no notice of SIGTERM.
const char* const kStandIn = R"(#!/bin/sh
trap '' TERM
echo "stand-in starting"
printf 'Enter Auth Username:' >&2
read -r user
stty -echo
printf 'Enter Auth Password:' >&2
read -r pass
stty echo
echo "user=$user"
if [ "$pass" != "pw-s3cret" ]; then echo "AUTH: Received control message: AUTH_FAILED"; exit 0; fi
echo "Initialization Sequence Completed"
exec sleep 100
)";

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

TEST_F(LinuxHostTest, PromptsThroughTheTerminalAndStopEscalatesToKill) {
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
  // A piece holding a prompt is not logged, so the lines that share one with
  // it may be missing; the rest is there, the prompts and answers are not.
  const std::string out = Read("openvpn.log");
  EXPECT_EQ(out.rfind("Openvpn Connect...", 0), 0u) << out;
  EXPECT_NE(out.find("user=alice\nInitialization Sequence Completed\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("Enter Auth"), std::string::npos) << out;
  EXPECT_EQ(out.find("pw-s3cret"), std::string::npos) << out;
}

TEST_F(LinuxHostTest, RefusedPasswordEndsTheAttempt) {
  Settings().SetPassword("wrong");
  vpner_->Connect();
  ASSERT_TRUE(log_.WaitFor({2, 3, "str_connect_failed"}, seconds(20))) << Read("openvpn.log");
  EXPECT_EQ(log_.Events(), (std::vector<Ev>{{1, 2, "str_connecting"}, {2, 3, "str_connect_failed"}}));
}

}  // namespace
