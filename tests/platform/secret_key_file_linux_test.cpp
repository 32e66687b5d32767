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

#include "ci_need.h"
#include "platform/fs.h"
#include "platform/secret_protect.h"
#include "session_bus.h"
#include "temp_dir.h"

// GIO keeps a few small blocks from a failed D-Bus activation for the life
// of the process; glib has no frame pointers, so the leak checker sees only
// glib's own frames. Nothing of ours allocates through glib here.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libglib-2.0.so\nleak:libgio-2.0.so\n";
}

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
  SessionBus bus(/*activation=*/false);
  if (!bus.ok()) VOLAN_SKIP_OR_FAIL_IN_CI() << "no dbus-daemon";
  platform::AllowSecretService(true);
  platform::SetSecretKeyFile(dir_.File("bus.key"));
  std::optional<std::string> stored = platform::ProtectSecret("pw", "slot");
  ASSERT_TRUE(stored);
  EXPECT_EQ((*stored)[0], '\x01');
  EXPECT_EQ(platform::UnprotectSecret(*stored), "pw");
}

// With a Secret Service on the session bus the secret lives there and the
// stored bytes only name its slot.
TEST_F(KeyFile, SecretServiceKeepsTheSecret) {
  if (::access("/usr/bin/gnome-keyring-daemon", X_OK) != 0) {
    VOLAN_SKIP_OR_FAIL_IN_CI() << "gnome-keyring-daemon not installed";
  }
  SessionBus bus;
  if (!bus.ok()) VOLAN_SKIP_OR_FAIL_IN_CI() << "no dbus-daemon";
  std::string data = dir_.File("data"), control = dir_.File("control");
  ASSERT_EQ(::mkdir(data.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(control.c_str(), 0700), 0);
  ::setenv("XDG_DATA_HOME", data.c_str(), 1);  // the keyring files go here
  std::string cmd = "printf test | gnome-keyring-daemon --unlock --components=secrets "
                    "--control-directory=" + control + " >/dev/null 2>&1";
  int rc = std::system(cmd.c_str());
  ::unsetenv("XDG_DATA_HOME");
  if (rc != 0) VOLAN_SKIP_OR_FAIL_IN_CI() << "gnome-keyring-daemon did not start";
  // It outlives the bus: stop it by its process id when done.
  pid_t keyring = bus.WaitForName("org.freedesktop.secrets");
  ASSERT_GT(keyring, 0) << "the Secret Service never appeared on the bus";
  struct Stop {
    pid_t pid;
    ~Stop() { ::kill(pid, SIGTERM); }
  } stop{keyring};

  platform::AllowSecretService(true);
  platform::SetSecretKeyFile(dir_.File("unused.key"));
  std::optional<std::string> first = platform::ProtectSecret("pw1", "config.ini password");
  ASSERT_TRUE(first);
  EXPECT_EQ((*first)[0], '\x02');
  EXPECT_EQ(first->find("pw1"), std::string::npos);
  EXPECT_TRUE(platform::LooksProtected(*first));
  EXPECT_EQ(platform::UnprotectSecret(*first), "pw1");

  // The slot holds one secret: a new one replaces it; other slots are apart.
  std::optional<std::string> second = platform::ProtectSecret("pw2", "config.ini password");
  std::optional<std::string> other = platform::ProtectSecret("pw3", "other");
  ASSERT_TRUE(second && other);
  EXPECT_EQ(platform::UnprotectSecret(*second), "pw2");
  EXPECT_EQ(platform::UnprotectSecret(*first), "pw2");
  EXPECT_EQ(platform::UnprotectSecret(*other), "pw3");
  EXPECT_FALSE(platform::UnprotectSecret("\x02no such slot"));
  EXPECT_FALSE(platform::PathExists(dir_.File("unused.key")));

  // Without the service the reference opens nothing, and nothing crashes.
  platform::AllowSecretService(false);
  EXPECT_FALSE(platform::UnprotectSecret(*first));
}

}  // namespace
