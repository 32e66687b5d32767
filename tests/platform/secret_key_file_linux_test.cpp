// The Linux key file: made on first protect with private modes, never made
// by a read, never replaced when broken, and a secret sealed under one key
// does not open under another. A session bus without a Secret Service
// falls back to the key file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/fs.h"
#include "platform/secret_protect.h"
#include "temp_dir.h"

namespace {

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

class KeyFile : public ::testing::Test {
 protected:
  void SetUp() override { platform::AllowSecretService(false); }
  void TearDown() override {
    platform::SetSecretKeyFile("");
    platform::AllowSecretService(true);
  }
  TempDir dir_;
};

TEST_F(KeyFile, MadeOnFirstProtectWithPrivateModes) {
  std::string key = dir_.File("a/volan/secret.key");
  platform::SetSecretKeyFile(key);
  std::optional<std::string> stored = platform::ProtectSecret("pw", "slot");
  ASSERT_TRUE(stored);
  EXPECT_EQ((*stored)[0], '\x01');
  EXPECT_EQ(ModeOf(key), 0600u);
  EXPECT_EQ(ModeOf(dir_.File("a/volan")), 0700u);
  EXPECT_EQ(platform::ReadFileBytes(key)->size(), 32u);

  // A key file others could read is closed up when used.
  ASSERT_EQ(::chmod(key.c_str(), 0644), 0);
  EXPECT_EQ(platform::UnprotectSecret(*stored), "pw");
  EXPECT_EQ(ModeOf(key), 0600u);
}

TEST_F(KeyFile, OtherKeyMissingKeyOrBrokenKeyRefuses) {
  platform::SetSecretKeyFile(dir_.File("one.key"));
  std::optional<std::string> stored = platform::ProtectSecret("pw", "slot");
  ASSERT_TRUE(stored);

  platform::SetSecretKeyFile(dir_.File("missing.key"));
  EXPECT_FALSE(platform::UnprotectSecret(*stored));
  EXPECT_FALSE(platform::PathExists(dir_.File("missing.key"))) << "a read made a key";

  platform::SetSecretKeyFile(dir_.File("two.key"));
  ASSERT_TRUE(platform::ProtectSecret("x", "slot"));
  EXPECT_FALSE(platform::UnprotectSecret(*stored));

  // A damaged key file is neither used nor replaced (other secrets may
  // still be recovered by hand).
  ASSERT_TRUE(platform::WriteFileBytes(dir_.File("short.key"), "0123456789"));
  platform::SetSecretKeyFile(dir_.File("short.key"));
  EXPECT_FALSE(platform::ProtectSecret("pw", "slot"));
  EXPECT_EQ(platform::ReadFileBytes(dir_.File("short.key")), "0123456789");
}

TEST_F(KeyFile, VariableNamesTheKeyFile) {
  std::string key = dir_.File("env.key");
  ::setenv("VOLAN_SECRET_KEY_FILE", key.c_str(), 1);
  platform::SetSecretKeyFile("");
  std::optional<std::string> stored = platform::ProtectSecret("pw", "slot");
  ::unsetenv("VOLAN_SECRET_KEY_FILE");
  ASSERT_TRUE(stored);
  EXPECT_TRUE(platform::PathExists(key));
}

TEST_F(KeyFile, SessionBusWithoutSecretServiceFallsBack) {
  if (::access("/usr/bin/dbus-daemon", X_OK) != 0) GTEST_SKIP() << "no dbus-daemon";
  FILE* p = ::popen("dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1", "r");
  ASSERT_TRUE(p);
  char addr[512] = {0}, pid[32] = {0};
  bool got = std::fgets(addr, sizeof addr, p) && std::fgets(pid, sizeof pid, p);
  ::pclose(p);
  if (!got) GTEST_SKIP() << "dbus-daemon did not start";
  std::string address(addr);
  address.erase(address.find_last_not_of("\r\n") + 1);
  const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  std::string saved = old ? old : "";
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);

  platform::AllowSecretService(true);
  platform::SetSecretKeyFile(dir_.File("bus.key"));
  std::optional<std::string> stored = platform::ProtectSecret("pw", "slot");
  std::optional<std::string> back = stored ? platform::UnprotectSecret(*stored) : std::nullopt;

  ::kill(static_cast<pid_t>(std::atoi(pid)), SIGTERM);
  if (old) ::setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
  else ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ASSERT_TRUE(stored);
  EXPECT_EQ((*stored)[0], '\x01');
  EXPECT_EQ(back, "pw");
}

}  // namespace
