// The hosts entry: which lines survive, where the entry goes, and that only
// checked texts are ever written (on a fake file; the real one is in
// hosts_file_test.cpp).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fakes/fake_hosts_file.h"
#include "routing/hosts_entry.h"
#include "routing/ipv4_text.h"
#include "temp_tree.h"

namespace {

const std::string kHost = "vpn.volan.example";

// The cases show what HostsWithEntry keeps: every line naming the host goes, even a commented one
// or a longer name starting with it, other and empty lines stay with their own line ends, and the
// entry is appended last without a line break.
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

// The system's hosts file through the fake: what is written, and that a file
// that cannot be read, bad texts or no service host name write nothing.
TEST(HostsEntry, SetHostsEntryWritesOnlyCheckedTextsToAReadableFile) {
  TempTree t;
  // SetHostsEntry takes the host name from this setting; the last check below shows that without
  // it nothing is written.
  t.Write("config/service.ini", "[Service]\r\nhost_name=vpn.volan.example\r\n");
  const std::string kept = "127.0.0.1 localhost\n10.0.0.1 vpn.volan.example";
  struct Case {
    const char* name;
    std::optional<std::string> before;
    bool unreadable;
    bool refuseWrite;
    const char* ip;
    bool ok;
    // An empty after means the file must still be missing when the call returns.
    std::optional<std::string> after;
  } cases[] = {
      {"entry replaced", kept, false, false, "192.168.7.9", true,
       "127.0.0.1 localhost\n192.168.7.9 vpn.volan.example"},
      {"missing file made", std::nullopt, false, false, "10.9.8.7", true,
       "10.9.8.7 vpn.volan.example"},
      {"unreadable file left", kept, true, false, "1.2.3.4", false, kept},
      {"write refused", kept, false, true, "1.2.3.4", false, kept},
      {"bad address", kept, false, false, "1.2.3.4 evil.example", false, kept},
      {"bad address, missing file", std::nullopt, false, false, "256.1.1.1", false, std::nullopt},
  };
  for (const Case& c : cases) {
    // Each case gets its own fake, so the write count checked below covers only that case.
    ScopedHostsFile hosts;
    hosts->text = c.before;
    hosts->unreadable = c.unreadable;
    hosts->refuseWrite = c.refuseWrite;
    EXPECT_EQ(SetHostsEntry(c.ip), c.ok) << c.name;
    EXPECT_EQ(hosts->text, c.after) << c.name;
    // Success means exactly one write, and any failure means none, not even the old text written
    // back.
    EXPECT_EQ(hosts->writes, c.ok ? 1 : 0) << c.name;
  }

  // Without the deployment's host name nothing is written.
  t.Write("config/service.ini", "[Service]\r\n");
  ScopedHostsFile hosts;
  hosts->text = kept;
  EXPECT_FALSE(SetHostsEntry("1.2.3.4"));
  EXPECT_EQ(hosts->writes, 0);
}

TEST(HostsEntry, ServiceHostNameComesFromTheDeploymentSetting) {
  TempTree t;
  // With no config/service.ini the name is empty.
  EXPECT_EQ(ServiceHostName(), "");  // no setting: no entry can be written
  t.Write("config/service.ini", "[Service]\r\nhost_name=gw.volan.example\r\n");
  EXPECT_EQ(ServiceHostName(), "gw.volan.example");
  // A value with a space is refused whole, giving the empty name rather than a part of it.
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
