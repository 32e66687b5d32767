// The instance lock seen from other processes: a second process finds it
// held, another name is free, and the lock ends with its process.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/fs.h"
#include "platform/instance_windows.h"
#include "platform/process_info.h"
#include "platform/single_instance.h"
#include "temp_dir.h"

namespace {

std::string ProbeExe() {
  std::string self = platform::ModuleFileName();
  std::string dir = self.substr(0, self.find_last_of("/\\") + 1);
  return platform::PathExists(dir + "instance_probe.exe") ? dir + "instance_probe.exe"
                                                           : dir + "instance_probe";
}

// Runs the helper in its own process and returns what it reported.
std::string ProbeFromOtherProcess(const std::string& name, const TempDir& dir) {
  static int n = 0;
  std::string out = dir.File("probe" + std::to_string(n++) + ".txt");
  // No quotes: cmd.exe and sh quote differently, and these paths hold no blanks.
  std::string cmd = ProbeExe() + " " + name + " " + out;
  (void)std::system(cmd.c_str());
  return platform::ReadFileBytes(out).value_or("no answer");
}

std::string UniqueName(const char* what) {
  return std::string("volan-test-") + what + "-" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
}

TEST(SingleInstance, OtherProcessesSeeTheLock) {
  TempDir dir;
  std::string mine = UniqueName("held");
  ASSERT_EQ(platform::AcquireInstanceLock(mine), platform::InstanceLock::Acquired);
  EXPECT_EQ(ProbeFromOtherProcess(mine, dir), "held");
  EXPECT_EQ(platform::AcquireInstanceLock(mine), platform::InstanceLock::HeldElsewhere);

  // A lock taken by a process that has ended is free again.
  std::string other = UniqueName("free");
  EXPECT_EQ(ProbeFromOtherProcess(other, dir), "acquired");
  EXPECT_EQ(ProbeFromOtherProcess(other, dir), "acquired");
}

class FakeWindows : public platform::InstanceWindows {
 public:
  platform::ForeignWindow Find(std::string_view cls) override {
    return platform::ForeignWindow{cls == "VolanFrame" ? 7u : 0u};
  }
  void ShowNormal(platform::ForeignWindow) override {}
  void BringToFront(platform::ForeignWindow) override {}
};

TEST(SingleInstance, WindowLookupCanBeReplaced) {
  // With no copy running, the system finds no window of the program.
  EXPECT_FALSE(platform::CurrentInstanceWindows().Find("VolanFrame"));
  platform::InstallInstanceWindows(std::make_unique<FakeWindows>());
  EXPECT_EQ(platform::CurrentInstanceWindows().Find("VolanFrame").id, 7u);
  platform::InstallInstanceWindows(nullptr);
  EXPECT_FALSE(platform::CurrentInstanceWindows().Find("VolanFrame"));
}

}  // namespace
