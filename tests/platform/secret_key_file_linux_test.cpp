// The Linux key file: made on first protect with private modes, never made
// by a read, never replaced when broken, and a secret sealed under one key
// does not open under another. A session bus without a Secret Service
// falls back to the key file, and so does one whose keyring never answers.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>

#include "ci_need.h"
#include "fakes/fake_secret_places.h"
#include "platform/fs.h"
#include "platform/secret_places.h"
#include "platform/secret_protect.h"
#include "session_bus.h"
#include "temp_dir.h"
#include "test_keyring.h"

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
  TempDir dir_;
  ScopedSecretPlaces places_;
};

// Whether `f` ends within `limit`. A keyring call left to libsecret's own
// D-Bus time-out (25 s a call) does not.
template <typename F>
bool EndsWithin(std::chrono::seconds limit, F f) {
  auto done = std::async(std::launch::async, f);
  return done.wait_for(limit) == std::future_status::ready;
}

TEST_F(KeyFile, MadeOnFirstProtectWithPrivateModes) {
  std::string key = dir_.File("a/volan/secret.key");
  places_->UseKeyFile(key);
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
  places_->UseKeyFile(dir_.File("one.key"));
  std::optional<std::string> stored = platform::ProtectSecret("pw", "slot");
  ASSERT_TRUE(stored);

  places_->UseKeyFile(dir_.File("missing.key"));
  EXPECT_FALSE(platform::UnprotectSecret(*stored));
  EXPECT_FALSE(platform::PathExists(dir_.File("missing.key"))) << "a read made a key";

  places_->UseKeyFile(dir_.File("two.key"));
  ASSERT_TRUE(platform::ProtectSecret("x", "slot"));
  EXPECT_FALSE(platform::UnprotectSecret(*stored));

  // A damaged key file is neither used nor replaced (other secrets may
  // still be recovered by hand).
  ASSERT_TRUE(platform::WriteFileBytes(dir_.File("short.key"), "0123456789"));
  places_->UseKeyFile(dir_.File("short.key"));
  EXPECT_FALSE(platform::ProtectSecret("pw", "slot"));
  EXPECT_EQ(platform::ReadFileBytes(dir_.File("short.key")), "0123456789");
}

TEST_F(KeyFile, VariableNamesTheKeyFile) {
  std::string key = dir_.File("env.key");
  ::setenv("VOLAN_SECRET_KEY_FILE", key.c_str(), 1);
  const std::string named = platform::MakeSystemSecretPlaces()->KeyFile();
  ::unsetenv("VOLAN_SECRET_KEY_FILE");
  EXPECT_EQ(named, key);
  places_->UseKeyFile(named);
  std::optional<std::string> stored = platform::ProtectSecret("pw", "slot");
  ASSERT_TRUE(stored);
  EXPECT_TRUE(platform::PathExists(key));
}

TEST_F(KeyFile, SessionBusWithoutSecretServiceFallsBack) {
  SessionBus bus(/*activation=*/false);
  if (!bus.ok()) VOLAN_SKIP_OR_FAIL_IN_CI() << "no dbus-daemon";
  places_->AllowService(true);
  places_->UseKeyFile(dir_.File("bus.key"));
  std::optional<std::string> stored = platform::ProtectSecret("pw", "slot");
  ASSERT_TRUE(stored);
  EXPECT_EQ((*stored)[0], '\x01');
  EXPECT_EQ(platform::UnprotectSecret(*stored), "pw");
}

// A keyring that never answers (locked behind a prompt nobody sees, or
// hung) holds no call past the time limit: protecting goes to the key file,
// reading and removing give up, and each says the keyring was silent.
TEST_F(KeyFile, SilentSecretServiceIsWaitedForOnlySoLong) {
  SessionBus bus(/*activation=*/false);
  if (!bus.ok()) VOLAN_SKIP_OR_FAIL_IN_CI() << "no dbus-daemon";
  SilentSecretService silent;
  ASSERT_TRUE(silent.ok()) << "could not own the Secret Service name";
  places_->AllowService(true);
  places_->UseKeyFile(dir_.File("silent.key"));
  places_->LimitServiceCalls(std::chrono::milliseconds(300));
  const auto limit = std::chrono::seconds(15);

  std::optional<std::string> stored;
  bool protectSilent = false;
  ASSERT_TRUE(EndsWithin(limit, [&] {
    stored = platform::ProtectSecret("pw", "slot", &protectSilent);
  }));
  ASSERT_TRUE(stored);
  EXPECT_EQ((*stored)[0], '\x01');
  EXPECT_TRUE(protectSilent);
  EXPECT_EQ(platform::UnprotectSecret(*stored), "pw");

  std::optional<std::string> read;
  bool readSilent = false;
  ASSERT_TRUE(EndsWithin(limit, [&] {
    read = platform::UnprotectSecret("\x02slot", &readSilent);
  }));
  EXPECT_FALSE(read);
  EXPECT_TRUE(readSilent);

  bool forgotten = true, forgetSilent = false;
  ASSERT_TRUE(EndsWithin(limit, [&] {
    forgotten = platform::ForgetSecret("slot", &forgetSilent);
  }));
  EXPECT_FALSE(forgotten);
  EXPECT_TRUE(forgetSilent);
  EXPECT_GE(silent.Calls(), 3) << "the stand-in was not asked";
}

// With a Secret Service on the session bus the secret lives there and the
// stored bytes only name its slot.
TEST_F(KeyFile, SecretServiceKeepsTheSecret) {
  SessionBus bus;
  TestKeyring keyring(bus, dir_.Dir());
  if (!keyring.Missing().empty()) VOLAN_SKIP_OR_FAIL_IN_CI() << keyring.Missing();

  places_->AllowService(true);
  places_->UseKeyFile(dir_.File("unused.key"));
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

  // Forgetting a slot removes its item only.
  EXPECT_TRUE(platform::ForgetSecret("config.ini password"));
  EXPECT_FALSE(platform::UnprotectSecret(*second));
  EXPECT_EQ(platform::UnprotectSecret(*other), "pw3");
  EXPECT_TRUE(platform::ForgetSecret("config.ini password")) << "nothing left is no failure";

  // Without the service the reference opens nothing, and nothing crashes.
  places_->AllowService(false);
  EXPECT_FALSE(platform::UnprotectSecret(*other));
}

}  // namespace
