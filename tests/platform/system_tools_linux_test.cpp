// The Linux system tools: the XDG autostart entry (in a temporary config
// folder) and the removal of our tun devices (in a network namespace of the
// test's own, so the machine's devices are never touched).
#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "ci_need.h"
#include "platform/fs.h"
#include "platform/linux/system_tools_linux.h"
#include "platform/linux/tool_run_linux.h"
#include "platform/process_info.h"
#include "platform/system_tools.h"
#include "temp_dir.h"

namespace {

using platform::AutorunResult;
using platform::linux_tools::AutostartEntryPath;
using platform::linux_tools::AutostartEntryText;

// XDG_CONFIG_HOME counts only when it is set, non-empty and absolute; otherwise HOME + "/.config"
// is used. With no absolute HOME either, there is no path.
TEST(SystemToolsLinux, AutostartEntryPathFollowsXdg) {
  const struct {
    std::map<std::string, std::string> env;
    const char* want;  // nullptr: none
  } cases[] = {
      {{{"XDG_CONFIG_HOME", "/x/cfg"}, {"HOME", "/home/u"}}, "/x/cfg/autostart/volan.desktop"},
      {{{"HOME", "/home/u"}}, "/home/u/.config/autostart/volan.desktop"},
      {{{"XDG_CONFIG_HOME", "relative"}, {"HOME", "/home/u"}}, "/home/u/.config/autostart/volan.desktop"},
      {{{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}}, "/home/u/.config/autostart/volan.desktop"},
      {{}, nullptr},
      {{{"HOME", "rel"}}, nullptr},
  };
  for (const auto& c : cases) {
    // The lookup replaces getenv, reading only the row's map and returning nullptr for names that
    // are absent.
    const auto got = AutostartEntryPath([&](const char* n) -> const char* {
      auto it = c.env.find(n);
      return it == c.env.end() ? nullptr : it->second.c_str();
    });
    if (c.want) {
      EXPECT_EQ(got.value_or("<none>"), c.want);
    } else {
      // The message is built only when the check fails, and then got holds a value, so
      // dereferencing it is valid here.
      EXPECT_FALSE(got) << *got;
    }
  }
}

TEST(SystemToolsLinux, AutostartExecQuotesThePath) {
  const struct {
    const char* exe;
    const char* exec;  // nullptr: refused
  } cases[] = {
      {"/opt/volan/volan", R"(Exec="/opt/volan/volan")"},
      {"/opt/my apps/volan", R"(Exec="/opt/my apps/volan")"},
      {"/opt/a\"b/volan", R"(Exec="/opt/a\\"b/volan")"},
      {"/opt/$HOME/volan", R"(Exec="/opt/\\$HOME/volan")"},
      {"/opt/a`b`/volan", R"(Exec="/opt/a\\`b\\`/volan")"},
      {"/opt/a\\b/volan", R"(Exec="/opt/a\\\\b/volan")"},
      {"/opt/100%/volan", R"(Exec="/opt/100%%/volan")"},
      {"/opt/a\nExec=evil/volan", nullptr},
      {"/opt/a\r/volan", nullptr},
  };
  for (const auto& c : cases) {
    const auto text = AutostartEntryText(c.exe);
    if (!c.exec) {
      EXPECT_FALSE(text) << c.exe;
      continue;
    }
    ASSERT_TRUE(text) << c.exe;
    // The Exec line must stand as a whole line, with newlines on both sides.
    EXPECT_NE(text->find(std::string("\n") + c.exec + "\n"), std::string::npos) << *text;
    // rfind from position 0 checks that the text starts with the entry header.
    EXPECT_EQ(text->rfind("[Desktop Entry]\nType=Application\n", 0), 0u) << *text;
  }
}

// The system's tools with XDG_CONFIG_HOME pointing into a temp folder.
TEST(SystemToolsLinux, StartAtLogOnWritesAndRemovesTheEntry) {
  TempDir tmp;
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = old ? old : "";
  // The tools run after this change, so they see the temp folder and not the user's real autostart
  // folder.
  ASSERT_EQ(setenv("XDG_CONFIG_HOME", (tmp.Dir() + "cfg").c_str(), 1), 0);
  auto tools = platform::MakeSystemTools();
  const std::string entry = tmp.Dir() + "cfg/autostart/volan.desktop";

  EXPECT_EQ(tools->SetAutorun(true), AutorunResult::Ok);
  const auto text = platform::ReadFileBytes(entry);
  ASSERT_TRUE(text) << "no entry at " << entry;
  // The entry starts this test binary: the written text matches the text built for ModuleFileName.
  EXPECT_EQ(*text, *AutostartEntryText(platform::ModuleFileName()));
  EXPECT_EQ(tools->SetAutorun(true), AutorunResult::Ok) << "writing again replaces it";
  EXPECT_EQ(tools->SetAutorun(false), AutorunResult::Ok);
  EXPECT_FALSE(platform::PathExists(entry));
  EXPECT_EQ(tools->SetAutorun(false), AutorunResult::Ok) << "no entry is no failure";

  // A file where the folder must be: the entry cannot be placed.
  ASSERT_TRUE(platform::WriteFileBytes(tmp.Dir() + "cfg2", "x"));
  // The tools were made before this change and still follow it, which shows the folder is looked
  // up on each SetAutorun call.
  ASSERT_EQ(setenv("XDG_CONFIG_HOME", (tmp.Dir() + "cfg2").c_str(), 1), 0);
  // cfg2 is a plain file, so no autostart folder can be created beneath it.
  EXPECT_EQ(tools->SetAutorun(true), AutorunResult::OpenFailed);

  // The old value is put back, or the variable is unset if it had none, so later tests see the
  // environment as it was.
  if (old) {
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
}

// Stand-ins for resolvectl: the flush reports what the tool answered, and
// needs resolved's run folder.
TEST(SystemToolsLinux, DnsFlushNeedsResolvedAndReportsTheTool) {
  using platform::DnsFlushResult;
  using platform::linux_tools::FlushResolvedCache;
  TempDir run;
  // FindProgram takes whichever candidate exists, and the assert stops the test on a system that
  // has neither.
  const std::string yes = platform::linux_tools::FindProgram({"/usr/bin/true", "/bin/true"});
  const std::string no = platform::linux_tools::FindProgram({"/usr/bin/false", "/bin/false"});
  ASSERT_FALSE(yes.empty() || no.empty());
  // true and false stand in for resolvectl, so the result follows the tool's exit status.
  EXPECT_EQ(FlushResolvedCache(yes, run.Dir()), DnsFlushResult::Started);
  EXPECT_EQ(FlushResolvedCache(no, run.Dir()), DnsFlushResult::Failed);
  // A missing run folder gives Unavailable, as does an empty tool path.
  EXPECT_EQ(FlushResolvedCache(yes, run.Dir() + "absent"), DnsFlushResult::Unavailable);
  EXPECT_EQ(FlushResolvedCache("", run.Dir()), DnsFlushResult::Unavailable);
}

// Only "volan-tun" alone or followed by digits counts; any other suffix or prefix, and the empty
// name, do not.
TEST(SystemToolsLinux, OnlyOurTunNamesAreOurs) {
  const struct {
    const char* name;
    bool ours;
  } cases[] = {{"volan-tun", true}, {"volan-tun0", true},  {"volan-tun12", true},
               {"tun0", false},     {"volan-tunx", false}, {"volan-tu", false},
               {"xvolan-tun", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(platform::linux_tools::IsOurTunName(c.name), c.ours) << c.name;
}

// The tool's lines end in "\r\n". Empty output counts as Failed, not as NoneRemoved.
TEST(SystemToolsLinux, ClassifiesTheRemovalToolsOutput) {
  using platform::AdapterRemoval;
  const struct {
    const char* output;
    AdapterRemoval want;
  } cases[] = {{"No devices were removed.\r\n", AdapterRemoval::NoneRemoved},
               {"ROOT\\NET\\0000: Removed\r\n1 device(s) were removed.\r\n", AdapterRemoval::Removed},
               {"remove failed\r\n", AdapterRemoval::Failed},
               {"", AdapterRemoval::Failed}};
  for (const auto& c : cases) EXPECT_EQ(platform::ClassifyAdapterRemovalOutput(c.output), c.want) << c.output;
}

// A persistent tun device named `name` in this thread's namespace.
bool MakePersistentTun(const char* name, short kind) {
  // TUNSETPERSIST keeps the device after the descriptor is closed; kind picks a tun or a tap
  // device.
  const int fd = open("/dev/net/tun", O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  ifreq ifr{};
  // ifr is zeroed and at most IFNAMSIZ - 1 bytes are copied, so the name always ends in a NUL.
  std::strncpy(ifr.ifr_name, name, IFNAMSIZ - 1);
  ifr.ifr_flags = static_cast<short>(kind | IFF_NO_PI);
  const bool ok = ioctl(fd, TUNSETIFF, &ifr) == 0 && ioctl(fd, TUNSETPERSIST, 1) == 0;
  close(fd);
  return ok;
}

TEST(SystemToolsLinux, RemovesOnlyOurTunDevicesInANamespace) {
  // Each missing prerequisite skips the test, or fails it when run under CI.
  if (geteuid() != 0) VOLAN_SKIP_OR_FAIL_IN_CI() << "needs root for a network namespace";
  if (access("/dev/net/tun", R_OK | W_OK) != 0) VOLAN_SKIP_OR_FAIL_IN_CI() << "needs /dev/net/tun";
  // A thread of its own enters a fresh namespace; the machine's stays as it is.
  std::string failure;
  // unshare moves only the calling thread into the new namespace, so this thread, which ends at
  // join, is the only one that sees it.
  std::thread([&] {
    // failure is written here and read only after join, so the two threads never touch it at the
    // same time.
    if (unshare(CLONE_NEWNET) != 0) {
      failure = std::string("unshare(CLONE_NEWNET): ") + std::strerror(errno);
      return;
    }
    std::string out;
    if (platform::linux_tools::RemoveOurTunDevices(&out) != platform::AdapterRemoval::NoneRemoved) {
      failure += "a fresh namespace reported devices: " + out;
    }
    // Two devices are ours (a tun and a tap), and tun7 is a control that must survive every pass.
    if (!MakePersistentTun("volan-tun", IFF_TUN) || !MakePersistentTun("volan-tun1", IFF_TAP) ||
        !MakePersistentTun("tun7", IFF_TUN)) {
      failure += std::string("cannot make tun devices: ") + std::strerror(errno);
      return;
    }
    // One of ours held open, as a running OpenVPN holds it.
    const int held = open("/dev/net/tun", O_RDWR | O_CLOEXEC);
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "volan-tun2", IFNAMSIZ - 1);
    ifr.ifr_flags = IFF_TUN | IFF_NO_PI;
    if (held < 0 || ioctl(held, TUNSETIFF, &ifr) != 0) failure += "cannot hold volan-tun2; ";
    out.clear();
    // The held device makes the pass report Failed, yet the free devices of ours must still go
    // (364) and tun7 must stay (367).
    if (platform::linux_tools::RemoveOurTunDevices(&out) != platform::AdapterRemoval::Failed) {
      failure += "a held device must make the removal fail: " + out;
    }
    if (if_nametoindex("volan-tun") != 0 || if_nametoindex("volan-tun1") != 0) {
      failure += "our devices stayed: " + out;
    }
    if (if_nametoindex("tun7") == 0) failure += "a device not ours was removed; ";
    if (if_nametoindex("volan-tun2") == 0) failure += "the held device went; ";
    // Closing the last holder removes volan-tun2 by itself, so the final pass finds none of ours.
    close(held);  // not persistent: it goes with its holder
    out.clear();
    if (platform::linux_tools::RemoveOurTunDevices(&out) != platform::AdapterRemoval::NoneRemoved) {
      failure += "after the holder left: " + out;
    }
  }).join();
  EXPECT_EQ(failure, "");
}

}  // namespace
