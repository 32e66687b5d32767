// The remembered password with a keyring on the session bus: the keyring
// holds it only while it is remembered, each installation has its own item,
// and a keyring that never answers neither loses the stored password nor
// holds the thread that sets a new one.
#include <gtest/gtest.h>

#include "ci_need.h"

#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

#include "fakes/fake_secret_places.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/secret_protect.h"
#include "platform/test_keyring.h"
#include "settings/setting_store.h"
#include "shell/base64.h"
#include "temp_dir.h"

// GIO keeps a few small blocks from D-Bus activation for the life of the
// process (see the platform key-file tests).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libglib-2.0.so\nleak:libgio-2.0.so\n";
}

namespace {

using platform::IniEncoding;

std::string OnDisk(const std::string& ini, const std::string& key) {
  return platform::IniReadString(ini, "Setting", key, "<absent>", 4096, IniEncoding::Ansi);
}

SettingStore Loaded(const std::string& ini) {
  SettingStore s(ini);
  s.Load();
  return s;
}

// Whether `f` ends within `limit`. A keyring call left to libsecret's own
// D-Bus time-out (25 s a call) does not.
template <typename F>
bool EndsWithin(std::chrono::seconds limit, F f) {
  auto done = std::async(std::launch::async, f);
  return done.wait_for(limit) == std::future_status::ready;
}

class SilentKeyringStore : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!bus_.ok()) VOLAN_SKIP_OR_FAIL_IN_CI() << "no dbus-daemon";
    ASSERT_TRUE(silent_->ok()) << "could not own the Secret Service name";
    places_->AllowService(true);
    places_->UseKeyFile(dir_.File("secret.key"));
  }
  std::string Ini() const { return dir_.File("config.ini"); }
  TempDir dir_;
  ScopedSecretPlaces places_;
  SessionBus bus_{/*activation=*/false};
  std::unique_ptr<SilentSecretService> silent_ = std::make_unique<SilentSecretService>();
};

TEST_F(SilentKeyringStore, StoredPasswordIsKeptAndLoadEndsInTime) {
  places_->LimitServiceCalls(std::chrono::milliseconds(300));
  const Base64 b64;
  // A reference to a keyring item, as a save with a working keyring left it.
  std::string stored = b64.Encode(std::string("\x02") + Ini() + "|password");
  const std::string body =
      "[Setting]\r\nrember_pw=1\r\nusername=bob\r\npassword=" + stored + "\r\n";
  ASSERT_TRUE(platform::WriteFileBytes(Ini(), body));
  stored = OnDisk(Ini(), "password");

  SettingStore s(Ini());
  ASSERT_TRUE(EndsWithin(std::chrono::seconds(15), [&] { s.Load(); }));
  EXPECT_EQ(s.Username(), "bob");
  EXPECT_EQ(s.Password(), "");
  EXPECT_NE(s.LoadNote(), "");
  EXPECT_EQ(s.LoadNote().find(stored), std::string::npos);
  ASSERT_TRUE(EndsWithin(std::chrono::seconds(15), [&] { s.Save(); }));
  EXPECT_EQ(OnDisk(Ini(), "password"), stored);
  EXPECT_GT(silent_->Calls(), 0) << "the stand-in was not asked";
}

TEST_F(SilentKeyringStore, SettingThePasswordDoesNotWaitForTheKeyring) {
  // Longer than any wait the window thread could bear.
  places_->LimitServiceCalls(std::chrono::seconds(120));
  ASSERT_TRUE(platform::WriteFileBytes(Ini(), "[Setting]\r\nrember_pw=1\r\n"));
  SettingStore s = Loaded(Ini());
  ASSERT_TRUE(EndsWithin(std::chrono::seconds(10), [&] { s.SetPassword("pw"); }));
  ASSERT_TRUE(EndsWithin(std::chrono::seconds(10), [&] { s.SetRememberPw(true); }));
  // The worker is waiting for the keyring meanwhile.
  for (int i = 0; i < 100 && silent_->Calls() == 0; ++i) ::usleep(50 * 1000);
  EXPECT_GT(silent_->Calls(), 0) << "the stand-in was not asked";
  // The keyring goes away before it ever answers: the password is still
  // protected, in the key file.
  silent_.reset();
  s.Save();
  EXPECT_EQ(Loaded(Ini()).Password(), "pw");
}

class KeyringStore : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!keyring_.Missing().empty()) VOLAN_SKIP_OR_FAIL_IN_CI() << keyring_.Missing();
    places_->AllowService(true);
    places_->UseKeyFile(dir_.File("secret.key"));
  }
  std::string Ini() const { return dir_.File("config.ini"); }
  TempDir dir_;
  ScopedSecretPlaces places_;
  SessionBus bus_;
  TestKeyring keyring_{bus_, dir_.Dir()};
};

TEST_F(KeyringStore, KeyringHoldsThePasswordOnlyWhileRemembered) {
  const Base64 b64;
  ASSERT_TRUE(platform::WriteFileBytes(Ini(), "[Setting]\r\nrember_pw=1\r\n"));
  SettingStore first = Loaded(Ini());
  first.SetPassword("pw1");
  first.Save();
  const std::string ref = b64.Decode(OnDisk(Ini(), "password"));
  ASSERT_EQ(ref.substr(0, 1), "\x02") << "not kept in the keyring";
  ASSERT_EQ(platform::UnprotectSecret(ref), "pw1");

  // "Remember" switched off: the file and the keyring both lose it.
  SettingStore off = Loaded(Ini());
  EXPECT_EQ(off.Password(), "pw1");
  off.SetRememberPw(false);
  off.Save();
  EXPECT_EQ(OnDisk(Ini(), "password"), "");
  EXPECT_FALSE(platform::UnprotectSecret(ref)) << "left in the keyring";

  // Not remembered: a password set while running never reaches it.
  SettingStore notRemembered = Loaded(Ini());
  notRemembered.SetPassword("pw2");
  EXPECT_FALSE(platform::UnprotectSecret(ref)) << "stored before it was to be remembered";
  notRemembered.Save();
  EXPECT_FALSE(platform::UnprotectSecret(ref));

  // Switched on after the password was set: it is kept after all, and a
  // password set while it was off is the one kept.
  SettingStore later = Loaded(Ini());
  later.SetPassword("pw3");
  later.SetRememberPw(true);
  later.SetRememberPw(false);
  later.SetPassword("pw4");
  later.SetRememberPw(true);
  later.Save();
  EXPECT_EQ(Loaded(Ini()).Password(), "pw4");
  EXPECT_EQ(platform::UnprotectSecret(ref), "pw4");
}

// Two program folders of one user, each read by the relative path from the
// folder it was started in.
TEST_F(KeyringStore, EachInstallationKeepsItsOwnPassword) {
  char oldCwd[4096];
  ASSERT_TRUE(::getcwd(oldCwd, sizeof oldCwd));
  struct Back {
    const char* dir;
    ~Back() { (void)!::chdir(dir); }
  } back{oldCwd};

  const std::string relative = std::string("config") + platform::DirSeparator() + "config.ini";
  for (const char* name : {"a", "b"}) {
    const std::string folder = dir_.File(name);
    ASSERT_TRUE(platform::CreateDir(folder));
    ASSERT_TRUE(platform::CreateDir(folder + "/config"));
    ASSERT_EQ(::chdir(folder.c_str()), 0);
    ASSERT_TRUE(platform::WriteFileBytes(relative, "[Setting]\r\nrember_pw=1\r\n"));
    SettingStore s = Loaded(relative);
    s.SetPassword(std::string("pw-") + name);
    s.Save();
  }
  for (const char* name : {"a", "b"}) {
    ASSERT_EQ(::chdir(dir_.File(name).c_str()), 0);
    EXPECT_EQ(Loaded(relative).Password(), std::string("pw-") + name);
  }
}

}  // namespace
