// The hosts entry: which lines survive, where the entry goes, and that only
// checked texts are ever written.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fs.h"
#include "platform/ini.h"
#include "routing/hosts_entry.h"
#include "routing/ipv4_text.h"
#include "temp_tree.h"

namespace {

const std::string kHost = "vpn.volan.example";

TEST(HostsEntry, KeepsOtherLinesDropsOldEntriesAndAppendsOne) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  } cases[] = {
      {"empty file", "", "1.2.3.4 vpn.volan.example"},
      {"plain lines", "127.0.0.1 localhost\n::1 localhost\n",
       "127.0.0.1 localhost\n::1 localhost\n1.2.3.4 vpn.volan.example"},
      {"last line without break", "127.0.0.1 localhost",
       "127.0.0.1 localhost\n1.2.3.4 vpn.volan.example"},
      {"two old entries, one commented out",
       "127.0.0.1 localhost\n# 9.9.9.9 vpn.volan.example\n8.8.8.8 other\n5.6.7.8 vpn.volan.example",
       "127.0.0.1 localhost\n8.8.8.8 other\n1.2.3.4 vpn.volan.example"},
      {"Windows line ends stay", "127.0.0.1 localhost\r\n5.6.7.8 vpn.volan.example\r\n",
       "127.0.0.1 localhost\r\n1.2.3.4 vpn.volan.example"},
      {"empty lines stay", "\n\n", "\n\n1.2.3.4 vpn.volan.example"},
      {"longer names holding it go too", "1.1.1.1 vpn.volan.example.cn\n",
       "1.2.3.4 vpn.volan.example"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HostsWithEntry(c.before, "1.2.3.4", kHost), c.after) << c.name;
}

TEST(HostsEntry, RewritesReadOnlyAndMissingFilesButRefusesBadTexts) {
  TempTree t;
  const std::string path = t.Path("hosts");
  t.Write("hosts", "127.0.0.1 localhost\n10.0.0.1 vpn.volan.example");
  namespace fs = std::filesystem;
  fs::permissions(platform::U8Path(path), fs::perms::owner_write | fs::perms::group_write |
                                              fs::perms::others_write,
                  fs::perm_options::remove);
  ASSERT_TRUE(RewriteHostsFile(path, "192.168.7.9", kHost));
  EXPECT_EQ(t.Read("hosts"), "127.0.0.1 localhost\n192.168.7.9 vpn.volan.example");
  EXPECT_NE(fs::status(platform::U8Path(path)).permissions() & fs::perms::owner_write,
            fs::perms::none);

  ASSERT_TRUE(RewriteHostsFile(t.Path("new_hosts"), "10.9.8.7", kHost));
  EXPECT_EQ(t.Read("new_hosts"), "10.9.8.7 vpn.volan.example");

  // Text from the service never steers what goes into the file.
  const char* badIps[] = {"", "1.2.3", "256.1.1.1", "1.2.3.4 evil.example", "1.2.3.4\n6.6.6.6 x",
                          "01234.1.1.1", "1.2.3.4.5", "a.b.c.d", " 1.2.3.4"};
  for (const char* ip : badIps) {
    EXPECT_FALSE(RewriteHostsFile(path, ip, kHost)) << ip;
    EXPECT_EQ(t.Read("hosts"), "127.0.0.1 localhost\n192.168.7.9 vpn.volan.example") << ip;
  }
  for (const char* host : {"", "host name", "evil\nhost", "a..b", "x/y", "h#"})
    EXPECT_FALSE(RewriteHostsFile(path, "1.2.3.4", host)) << host;
  EXPECT_EQ(t.Read("hosts"), "127.0.0.1 localhost\n192.168.7.9 vpn.volan.example");
}

TEST(HostsEntry, ServiceHostNameComesFromTheDeploymentSetting) {
  TempTree t;
  EXPECT_EQ(ServiceHostName(), "");  // no setting: no entry can be written
  t.Write("config/service.ini", "[Service]\r\nhost_name=gw.volan.example\r\n");
  EXPECT_EQ(ServiceHostName(), "gw.volan.example");
  t.Write("config/service.ini", "[Service]\r\nhost_name=gw volan\r\n");
  EXPECT_EQ(ServiceHostName(), "");
}

TEST(Ipv4Text, ParsesOnlyDottedQuads) {
  struct Case {
    const char* text;
    bool ok;
    std::uint32_t value;
  } cases[] = {
      {"0.0.0.0", true, 0},
      {"255.255.255.255", true, 0xffffffffu},
      {"10.1.2.3", true, 0x0a010203u},
      {"010.1.2.3", true, 0x0a010203u},
      {"256.0.0.0", false, 0},
      {"1.2.3", false, 0},
      {"1.2.3.4.", false, 0},
      {"1..2.3", false, 0},
      {"1.2.3.4 ", false, 0},
      {"+1.2.3.4", false, 0},
      {"1.2.3.0004", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    std::optional<std::uint32_t> v = ParseIPv4(c.text);
    EXPECT_EQ(v.has_value(), c.ok) << c.text;
    if (v && c.ok) {
      EXPECT_EQ(*v, c.value) << c.text;
      EXPECT_EQ(ParseIPv4(FormatIPv4(*v)), v) << c.text;
    }
  }
}

}  // namespace
