// The shipped phone-book template through ConfigPhonebook with the system's
// own profile functions (the real ones under wine64): every entry is there,
// names the protocol its connector dials, and only the two keys change.
#include <gtest/gtest.h>

#include "dialer_fixture.h"
#include "platform/ini.h"

namespace {

std::string SourcePath(const std::string& rel) {
  std::string p = std::string(VOLAN_SOURCE_DIR) + "/" + rel;
  if (platform::DirSeparator() == '\\') {
    for (char& c : p)
      if (c == '/') c = '\\';
    p = "Z:" + p;
  }
  return p;
}

using ShippedTemplate = DialerFixture;

TEST_F(ShippedTemplate, ConfigPhonebookChangesOnlyTheDialledEntrysTwoKeys) {
  const std::string shipped =
      platform::ReadFileBytes(SourcePath("resources/config/template.dll")).value_or("");
  ASSERT_FALSE(shipped.empty());
  struct Case {
    int vpnType;
    const char* entry;
    const char* strategy;  // the protocol the dialer takes the entry for
    const char* number;
    const char* useDns;
  } cases[] = {
      {VPN_PPTP, "volanacc-pptp", "1", "10.0.0.7", "true"},
      {VPN_L2TP, "volanacc-l2tp", "3", "10.0.0.7", "false"},
      {VPN_IPSEC, "volanacc-ikev2", "7", kHostName, "true"},
      {VPN_SSTP, "volanacc-sstp", "5", kHostName, "True"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.entry);
    tree_.Write("config/template.dll", shipped);
    Settings().SetUseDns(k.useDns);
    BaseVpner* c = Make(k.vpnType);
    std::string entry;
    ASSERT_TRUE(c->ConfigPhonebook(&entry));
    EXPECT_EQ(entry, k.entry);
    const std::string book = tree_.Path("config") + platform::DirSeparator() + "zepraacc.dll";
    EXPECT_EQ(platform::IniReadString(book, k.entry, "VpnStrategy", ""), k.strategy);
    EXPECT_EQ(platform::IniReadString(book, k.entry, "PhoneNumber", "?"), k.number);
    const bool dns = std::string(k.useDns) == "true";
    EXPECT_EQ(platform::IniReadString(book, k.entry, "IpDnsAddress", "?"), dns ? "127.0.0.1" : "0.0.0.0");
    // Byte for byte the template but for those values.
    std::string want = shipped;
    const size_t at = want.find(std::string("[") + k.entry + "]");
    ASSERT_NE(at, std::string::npos);
    want.insert(want.find("\r\nPhoneNumber=", at) + 14, k.number);
    if (dns) want.replace(want.find("\r\nIpDnsAddress=", at) + 15, 7, "127.0.0.1");
    EXPECT_EQ(Book(), want);
  }
}

}  // namespace
