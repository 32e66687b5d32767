/*
 * Tests SettingStore against a real config.ini in a temporary folder: Load reads the [Setting]
 * keys, Save writes them back in a fixed order, SaveNoticeStamp writes one key at once, and the
 * password is protected through a key file set up by ScopedSecretPlaces. The fixture's OnDisk
 * reads the file with the ini layer directly, so each check sees what was actually written rather
 * than what the store holds. Loaded stands for the next program start: a fresh store read from
 * disk.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/secret_protect.h"
#include "shell/base64.h"
#include "settings/setting_store.h"
#include "fakes/fake_secret_places.h"
#include "temp_dir.h"

namespace {

using platform::IniEncoding;

class SettingStoreTest : public ::testing::Test {
 protected:
  // Linux: a key file of the test's own, never the user's Secret Service.
  void SetUp() override { places_->UseKeyFile(dir_.File("secret.key")); }
  std::string Ini() const { return dir_.File("config.ini"); }
  void WriteIni(const std::string& body) { ASSERT_TRUE(platform::WriteFileBytes(Ini(), body)); }
  // The value on disk, "<absent>" when the key is missing.
  std::string OnDisk(const std::string& key) const {
    // "<absent>" tells a missing key from an empty one; values longer than the 4096-byte buffer
    // are cut.
    return platform::IniReadString(Ini(), "Setting", key, "<absent>", 4096, IniEncoding::Ansi);
  }
  SettingStore Loaded() const {
    SettingStore s(Ini());
    s.Load();
    return s;
  }
  TempDir dir_;
  ScopedSecretPlaces places_;
};

TEST_F(SettingStoreTest, EmptySectionGivesEmptyFields) {
  // An empty section, an empty file and a file with only another section all give empty fields.
  for (const char* body : {"[Setting]\r\n", "", "[Other]\r\nusername=x\r\n"}) {
    WriteIni(body);
    SettingStore s = Loaded();
    EXPECT_EQ(s.Username(), "");
    EXPECT_EQ(s.Password(), "");
    EXPECT_EQ(s.Source(), "");
    EXPECT_EQ(s.UseDns(), "");
    EXPECT_EQ(s.Language(), "");
    EXPECT_EQ(s.AdsNotifyDate(), "");
    EXPECT_FALSE(s.AutoLogin() || s.RememberPw() || s.Reconn() || s.Hide() || s.Autorun());
    // An empty defaultdns splits into one empty entry, not an empty list.
    EXPECT_EQ(s.DnsServerList(), std::vector<std::string>{""});
    // With no l2tp_psk key the store gives a fixed non-empty default.
    EXPECT_EQ(s.L2tpPsk(), "quorv");
  }
  // A file that does not exist loads like an empty one.
  SettingStore missing(dir_.File("none.ini"));
  missing.Load();
  EXPECT_EQ(missing.Username(), "");
  EXPECT_EQ(missing.DnsServerList(), std::vector<std::string>{""});
}

TEST_F(SettingStoreTest, FlagsReadTheLeadingInteger) {
  struct Case {
    const char* text;
    bool on;
  };
  // Only the leading integer counts: "3x" reads 3 and is on, "0x1" reads 0 and is off, "-1" is on,
  // and a value past 64 bits still reads on.
  const Case cases[] = {{"1", true},   {"2", true},    {"0", false},  {"", false},
                        {"x", false},  {"00", false},  {"-1", true},  {"3x", true},
                        {"0x1", false}, {"+0", false}, {"18446744073709551616", true}};
  for (const Case& c : cases) {
    WriteIni(std::string("[Setting]\r\nauto_login=") + c.text + "\r\nrember_pw=" + c.text +
             "\r\nreconn=" + c.text + "\r\nhide=" + c.text + "\r\nautorun=" + c.text + "\r\n");
    SettingStore s = Loaded();
    EXPECT_EQ(s.AutoLogin(), c.on) << c.text;
    EXPECT_EQ(s.RememberPw(), c.on) << c.text;
    EXPECT_EQ(s.Reconn(), c.on) << c.text;
    EXPECT_EQ(s.Hide(), c.on) << c.text;
    EXPECT_EQ(s.Autorun(), c.on) << c.text;
  }
  // A store never loaded still saves its flags as "1" and "0".
  SettingStore s(Ini());
  s.SetAutoLogin(true);
  s.SetHide(false);
  s.Save();
  EXPECT_EQ(OnDisk("auto_login"), "1");
  EXPECT_EQ(OnDisk("hide"), "0");
}

TEST_F(SettingStoreTest, DnsListSplitsAtEveryComma) {
  struct Case {
    std::string text;
    std::vector<std::string> list;
  };
  // Every comma splits and empty pieces are kept: "a," gives {"a", ""} and "," gives two empty
  // entries.
  const Case cases[] = {
      {"", {""}},
      {"8.8.8.8", {"8.8.8.8"}},
      {"8.8.8.8,114.114.114.114", {"8.8.8.8", "114.114.114.114"}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {",", {"", ""}},
      {",a", {"", "a"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitDnsList(c.text), c.list) << c.text;
    WriteIni("[Setting]\r\ndefaultdns=" + c.text + "\r\n");
    SettingStore s = Loaded();
    EXPECT_EQ(s.DnsServerList(), c.list) << c.text;
    // DefaultDns gives the text as stored, not rejoined from the list.
    EXPECT_EQ(s.DefaultDns(), c.text);
  }
}

// Untouched flags keep their text through a round trip: reconn=2 and hide=x are written back as
// read, not as 0 or 1.
TEST_F(SettingStoreTest, RoundTripKeepsEveryKey) {
  const std::vector<std::pair<std::string, std::string>> keys = {
      {"username", "alice"},          {"auto_login", "1"},
      {"rember_pw", "0"},             {"reconn", "2"},
      {"hide", "x"},                  {"autorun", "0"},
      {"proxy_mode", "http"},         {"proxy_addr", "127.0.0.1"},
      {"proxy_port", "8080"},         {"language", "chs"},
      {"defaultdns", "1.1.1.1,,9.9.9.9,"}, {"use_dns", "true"},
      {"ads_notify_date", "2026-12-01"}, {"free_notify_date", ""},
      {"vip_notify_date", "2026-12-13"}};
  std::string body = "[Setting]\r\nsource=web\r\nrefer=friend\r\n";
  for (const auto& [k, v] : keys) body += k + "=" + v + "\r\n";
  WriteIni(body);
  SettingStore s = Loaded();
  EXPECT_EQ(s.Source(), "web");
  EXPECT_EQ(s.Refer(), "friend");
  EXPECT_EQ(s.ProxyPort(), "8080");
  s.Save();
  for (const auto& [k, v] : keys) EXPECT_EQ(OnDisk(k), v) << k;
  // source and refer survive because Save never writes them, not because it copies them.
  EXPECT_EQ(OnDisk("source"), "web");
  EXPECT_EQ(OnDisk("refer"), "friend");
}

TEST_F(SettingStoreTest, SaveWritesTheKeysInOrderButNeverSourceOrRefer) {
  SettingStore s(Ini());
  s.Save();
  const std::string bytes = platform::ReadFileBytes(Ini()).value_or("");
  const char* order[] = {"username=", "password=", "auto_login=", "rember_pw=", "reconn=",
                         "hide=", "autorun=", "proxy_mode=", "proxy_addr=", "proxy_port=",
                         "language=", "defaultdns=", "use_dns=", "ads_notify_date=",
                         "free_notify_date=", "vip_notify_date="};
  // last starts at 0; the first key passes because the section header comes before it.
  size_t last = 0;
  for (const char* key : order) {
    const size_t at = bytes.find(key);
    ASSERT_NE(at, std::string::npos) << key;
    EXPECT_GT(at, last) << key;
    last = at;
  }
  // Empty fields leave the keys present and empty.
  EXPECT_EQ(OnDisk("username"), "");
  // source, refer and l2tp_psk are only ever read.
  EXPECT_EQ(OnDisk("source"), "<absent>");
  EXPECT_EQ(OnDisk("refer"), "<absent>");
  EXPECT_EQ(OnDisk("l2tp_psk"), "<absent>");
}

// SaveNoticeStamp writes its key at once and keeps it in memory; the unsaved username change must
// stay out of the file.
TEST_F(SettingStoreTest, NoticeStampsAreOnDiskAtOnce) {
  WriteIni("[Setting]\r\nusername=bob\r\nads_notify_date=old\r\n");
  SettingStore s = Loaded();
  s.SetUsername("changed in memory");
  struct Case {
    NoticeKind kind;
    const char* key;
    const char* text;
  };
  const Case cases[] = {{NoticeKind::Advertisement, "ads_notify_date", "2026-12-13"},
                        {NoticeKind::Upgrade, "free_notify_date", "2026-12-14"},
                        {NoticeKind::Expiry, "vip_notify_date", "2026-12-15"}};
  for (const Case& c : cases) {
    s.SaveNoticeStamp(c.kind, c.text);
    EXPECT_EQ(OnDisk(c.key), c.text);
  }
  EXPECT_EQ(s.AdsNotifyDate(), "2026-12-13");
  EXPECT_EQ(s.FreeNotifyDate(), "2026-12-14");
  EXPECT_EQ(s.VipNotifyDate(), "2026-12-15");
  // Only the stamp itself went to the file.
  EXPECT_EQ(OnDisk("username"), "bob");
}

TEST_F(SettingStoreTest, NotFoundAndOverlongValues) {
  WriteIni("[Setting]\r\nusername=not found\r\nproxy_addr=" + std::string(2000, 'a') +
           "\r\nl2tp_psk=secret\r\n");
  SettingStore s = Loaded();
  // A stored value "not found" reads as empty, like a missing key.
  EXPECT_EQ(s.Username(), "");
  EXPECT_EQ(s.ReadSetting("username"), "");
  EXPECT_EQ(s.ReadSetting("missing"), "");
  // Read as the OS call cuts it: 1023 bytes.
  EXPECT_EQ(s.ProxyAddr(), std::string(1023, 'a'));
  EXPECT_EQ(s.L2tpPsk(), "secret");
}

// rember_pw=2 reads as a set flag elsewhere, yet only exactly "1" lets the password reach the
// file; "01" does not either.
TEST_F(SettingStoreTest, PasswordIsNotRememberedUnlessRemberPwIsExactlyOne) {
  for (const char* flag : {"0", "", "x", "2", "01"}) {
    WriteIni(std::string("[Setting]\r\nrember_pw=") + flag + "\r\n");
    SettingStore s = Loaded();
    s.SetPassword("typed while running");
    s.Save();
    EXPECT_EQ(OnDisk("password"), "") << flag;
  }
}

TEST_F(SettingStoreTest, PasswordIsProtectedOnDisk) {
  const Base64 b64;
  for (const std::string& pw : {std::string("s3cretPw"), std::string("密码 with = and ;"),
                                std::string(300, 'p')}) {
    WriteIni("[Setting]\r\nrember_pw=1\r\n");
    SettingStore s = Loaded();
    s.SetPassword(pw);
    s.Save();
    const std::string stored = OnDisk("password");
    ASSERT_FALSE(stored.empty()) << pw;
    // The stored text must hold no line break, which would split the ini line, and neither the
    // password, its plain Base64 prefix, nor, once Base64-decoded, the password again.
    EXPECT_EQ(stored.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(stored.find(pw), std::string::npos);
    const std::string plainB64 = b64.Encode(pw);
    EXPECT_EQ(stored.find(plainB64.substr(0, 8)), std::string::npos);
    EXPECT_EQ(b64.Decode(stored).find(pw), std::string::npos);
    // The next start reads it back.
    EXPECT_EQ(Loaded().Password(), pw);
    // Decoded at load and written back at exit: the file keeps the same
    // text (nothing needs protecting again while the program ends).
    Loaded().Save();
    // Saving right after loading leaves the exact same text.
    EXPECT_EQ(OnDisk("password"), stored);
    EXPECT_EQ(Loaded().Password(), pw);
  }
}

// The legacy value is accepted at load, then replaced by a protected one at the next save.
TEST_F(SettingStoreTest, LegacyPlainBase64PasswordIsReadThenProtected) {
  // "cGFzc3dvcmQ=" is plain Base64 of "password", as old versions stored it.
  WriteIni("[Setting]\r\nrember_pw=1\r\npassword=cGFzc3dvcmQ=\r\n");
  SettingStore s = Loaded();
  EXPECT_EQ(s.Password(), "password");
  s.Save();
  EXPECT_NE(OnDisk("password"), "cGFzc3dvcmQ=");
  EXPECT_NE(OnDisk("password"), "");
  EXPECT_EQ(Loaded().Password(), "password");
}

TEST_F(SettingStoreTest, ProtectedPasswordThatNoLongerOpensIsKeptUntilReplaced) {
  const Base64 b64;
  WriteIni("[Setting]\r\nrember_pw=1\r\n");
  SettingStore s = Loaded();
  s.SetPassword("s3cretPw");
  s.Save();
  const std::string good = OnDisk("password");
  // Still shaped like a protected value, but it no longer opens (as when its
  // key is gone): it must not be taken for a legacy plain password.
  std::string raw = b64.Decode(good);
  ASSERT_FALSE(raw.empty());
  // Flipping bits of the last byte keeps the value shaped as protected but stops it opening.
  raw.back() = static_cast<char>(raw.back() ^ 0x5A);
  std::string altered = b64.Encode(raw);
  // Line breaks that Encode puts in are removed so the value fits on one ini line.
  altered.erase(std::remove_if(altered.begin(), altered.end(),
                               [](char c) { return c == '\r' || c == '\n'; }),
                altered.end());
  // Another user's value, or one whose key this session cannot reach: it
  // reads empty here, and saving must not erase what may open elsewhere.
  struct Case {
    const char* what;
    std::string stored;
    std::string keyFile;
  };
  const Case cases[] = {
      {"altered", altered, dir_.File("secret.key")},
      {"key unreachable", good, dir_.File("elsewhere/secret.key")},
  };
  for (const Case& c : cases) {
    // Windows keeps no key file to take away.
    if (c.stored == good && platform::DirSeparator() == '\\') continue;
    WriteIni("[Setting]\r\nrember_pw=1\r\npassword=" + c.stored + "\r\n");
    // Points the store at the key file of this case; "elsewhere" has no key, so a good value
    // cannot open.
    places_->UseKeyFile(c.keyFile);
    SettingStore kept = Loaded();
    EXPECT_EQ(kept.Password(), "") << c.what;
    kept.SetUsername("bob");
    kept.Save();
    // The value that failed to open is written back as it was, while the other keys are still
    // saved.
    EXPECT_EQ(OnDisk("password"), c.stored) << c.what;
    EXPECT_EQ(OnDisk("username"), "bob") << c.what;

    // A new password replaces it.
    SettingStore replaced = Loaded();
    replaced.SetPassword("newPw");
    replaced.Save();
    EXPECT_NE(OnDisk("password"), c.stored) << c.what;
    EXPECT_EQ(Loaded().Password(), "newPw") << c.what;
  }
  // Restores the fixture's own key file for anything after the loop.
  places_->UseKeyFile(dir_.File("secret.key"));
}

TEST_F(SettingStoreTest, BrokenFilesLoadWhatTheyCan) {
  std::string binary;
  // 131 is odd, so (i * 131) & 0xFF runs through all 256 byte values every 256 steps.
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 131) & 0xFF);
  // Binary before the section, malformed lines and binary after it, a 1 MiB run with no line end,
  // and LF line ends with a password that is not Base64.
  const std::string cases[] = {
      binary + "\r\n[Setting]\r\nusername=bob\r\n",
      "[Setting]\r\nusername=bob\r\n[Setting\r\n=\r\n==\r\nno equals\r\n\r\n" + binary,
      "[Setting]\r\nusername=bob\r\n" + std::string(1 << 20, 'z'),
      "[Setting]\nusername=bob\npassword=%%%%\n",
  };
  for (const std::string& body : cases) {
    WriteIni(body);
    SettingStore s = Loaded();
    EXPECT_EQ(s.Username(), "bob");
    s.Save();
    EXPECT_EQ(OnDisk("username"), "bob");
  }
}

}  // namespace
