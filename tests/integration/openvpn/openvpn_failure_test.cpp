// Real OpenVPN in the lab where things go wrong: a pushed route the client
// already has, nodes that refuse or never answer, a client that crashes, and
// a host where systemd's password agent would take OpenVPN's prompts.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/openvpn_os.h"
#include "platform/process.h"
#include "tunnel_fixture.h"

namespace {

using namespace tunnel_test;
using std::chrono::seconds;

// OpenVPN prints "sitnl_send: rtnl: generic error (-17): File exists" for the
// second copy of a route and goes on: the tunnel must stay up.
TEST_P(TunnelTest, PushedRouteTheClientHasKeepsTheTunnel) {
  lab::LabServer server(*Lab(), Tcp());
  server.AddConfig("push \"route 10.199.0.0 255.255.255.0\"\npush \"route 10.199.0.0 255.255.255.0\"\n");
  StartAndConnect(server);
  ASSERT_TRUE(log_.WaitFor(kConnected, seconds(30))) << lab::ReadText(app_ + "openvpn.log");
  ASSERT_TRUE(Eventually(
      [&] { return lab::ReadText(app_ + "openvpn.log").find("File exists") != std::string::npos; },
      seconds(5)));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_EQ(log_.Events(), (std::vector<Ev>{kConnecting, kConnected}))
      << lab::ReadText(app_ + "openvpn.log");
  EXPECT_EQ(lab::Run({"/usr/bin/ping", "-c", "1", "-W", "3", server.TunnelAddress()}), 0);
}

// Every attempt ends, and as a failure: a refusing TCP port, a node that
// drops TCP, a node that never answers UDP. The server namespace forwards
// nothing, so an address beyond it swallows every packet without a word.
TEST(TunnelBoundTest, NoAttemptStaysConnecting) {
  if (!Lab()) GTEST_SKIP() << LabUnavailable();
  const struct {
    const char* name;
    int vpnType;
    const char* address;
    const char* port;
  } cases[] = {
      {"TCP, refused", 3, lab::kServerAddress, "11999"},
      {"TCP, dropped", 3, "10.203.0.1", "443"},
      {"UDP, silent", 2, "10.203.0.1", "1194"},
  };
  const std::string app = Lab()->Dir() + "app/";
  InitPathsFrom(app + "volan");
  lab::WriteText(OpenVpnDir() + "template.ovpn",
                 lab::ReadText(std::string(VOLAN_SOURCE_DIR) + "/resources/openvpn/template_linux.ovpn"));
  lab::WriteText(OpenVpnDir() + "ca.crt", lab::ReadText(Lab()->Dir() + "pki/ca.crt"));
  Settings().SetUsername(lab::kUser);
  Settings().SetPassword(lab::kPassword);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenVpner* vpner = new OpenVpner();
    EventLog log;
    vpner->Attach(&log);
    vpner->SetServer(4, c.vpnType, c.address, c.port);
    const auto t0 = std::chrono::steady_clock::now();
    vpner->Connect();
    EXPECT_TRUE(log.WaitFor(kFailed, seconds(75))) << lab::ReadText(app + "openvpn.log");
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%s: failed after %.1f s\n", c.name, took);
    EXPECT_EQ(log.Events(), (std::vector<Ev>{kConnecting, kFailed}));
    vpner->Destroy();
    EXPECT_TRUE(Eventually([] { return !TunnelDevicePresent(); }, seconds(10)));
  }
}

class TunnelCrashTest : public TunnelTest {};

// The program dies (SIGKILL, nothing cleaned up) while connected: OpenVPN,
// tied to the thread that read its output, goes with it.
TEST_P(TunnelCrashTest, OpenVpnDoesNotOutliveACrashedClient) {
  lab::LabServer server(*Lab(), Tcp());
  std::string why;
  ASSERT_TRUE(server.Start(&why)) << why;
  std::fflush(nullptr);
  const pid_t client = fork();
  if (client == 0) {
    OpenVpner* v = new OpenVpner();
    EventLog log;
    v->Attach(&log);
    v->SetServer(4, GetParam(), lab::kServerAddress, server.Port());
    v->Connect();
    if (!log.WaitFor(kConnected, seconds(30))) _exit(3);
    raise(SIGKILL);
    _exit(4);
  }
  ASSERT_GT(client, 0);
  int status = 0;
  waitpid(client, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
      << "the client did not connect: " << lab::ReadText(app_ + "openvpn.log");
  EXPECT_TRUE(Eventually([] { return !TunnelDevicePresent(); }, seconds(10)))
      << "OpenVPN outlived the client";
  // Whatever is left is ended now, so the next test starts clean.
  platform::EndRecordedChild(platform::OpenVpnRecordFile(OpenVpnDir()), 5000);
}

INSTANTIATE_TEST_SUITE_P(Variants, TunnelCrashTest, ::testing::Values(2, 3), VariantName);

class TunnelSystemdTest : public TunnelTest {};

// The packaged OpenVPN asks systemd's password agent instead of the terminal
// when /run/systemd/system is a directory and /bin/systemd-ask-password
// exists. In a mount namespace of its own, the client gets both, the agent
// being a stand-in that notes the question and never answers: the
// credentials must not depend on it.
TEST_P(TunnelSystemdTest, CredentialsNeverWaitForSystemdsPasswordAgent) {
  const char* const agent = "/usr/bin/systemd-ask-password";
  if (access(agent, X_OK) != 0)
    GTEST_SKIP() << "no " << agent << " to stand in for (the packaged OpenVPN only asks it then)";
  lab::LabServer server(*Lab(), Tcp());
  std::string why;
  ASSERT_TRUE(server.Start(&why)) << why;
  const std::string dir = Lab()->Dir() + "systemd/";
  const std::string asked = dir + "asked";
  std::filesystem::create_directories(dir + "run/system");
  std::filesystem::remove(asked);
  ASSERT_TRUE(lab::WriteText(dir + "ask-password",
                             "#!/bin/sh\necho \"$*\" >> '" + asked + "'\nexec sleep 60\n", 0755));
  std::fflush(nullptr);
  const pid_t client = fork();
  if (client == 0) {
    if (unshare(CLONE_NEWNS) != 0) _exit(10);
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(11);
    const bool haveRunSystemd = access("/run/systemd", F_OK) == 0;
    // Without /run/systemd, a private /run stands in (this namespace only).
    if (!haveRunSystemd && mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") != 0) _exit(12);
    if (!haveRunSystemd) mkdir("/run/systemd", 0755);
    if (mount((dir + "run").c_str(), "/run/systemd", nullptr, MS_BIND, nullptr) != 0) _exit(13);
    if (mount((dir + "ask-password").c_str(), agent, nullptr, MS_BIND, nullptr) != 0) _exit(14);
    struct stat st {};
    if (stat("/run/systemd/system", &st) != 0 || !S_ISDIR(st.st_mode)) _exit(15);
    OpenVpner* v = new OpenVpner();
    EventLog log;
    v->Attach(&log);
    v->SetServer(4, GetParam(), lab::kServerAddress, server.Port());
    v->Connect();
    const bool up = log.WaitFor(kConnected, seconds(20));
    v->Disconnect();
    log.WaitFor(kUserEnded, seconds(20));
    _exit(up ? 0 : 1);
  }
  ASSERT_GT(client, 0);
  int status = 0;
  waitpid(client, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << lab::ReadText(app_ + "openvpn.log");
  EXPECT_EQ(lab::ReadText(asked), "") << "OpenVPN asked systemd's agent";
  platform::EndRecordedChild(platform::OpenVpnRecordFile(OpenVpnDir()), 5000);
}

INSTANTIATE_TEST_SUITE_P(Variants, TunnelSystemdTest, ::testing::Values(2), VariantName);

}  // namespace
