// client.ovpn edits and the checks on the service's address and port.
#include <gtest/gtest.h>

#include <string>

#include "platform/fs.h"
#include "vpn/openvpn_config.h"

namespace {

using openvpn::EditClientConfig;

// Reads a template from the source tree; a missing file yields an empty string, which the tests
// assert against before editing.
std::string ShippedTemplate(const char* name) {
  auto text = platform::ReadFileBytes(std::string(VOLAN_SOURCE_DIR) + "/resources/openvpn/" + name);
  return text.value_or("");
}

// Padding both sides with newlines makes only whole lines match, the first and last included:
// "ping 10" is found in "a\nping 10" but not in ";ping 10" or "ping 100".
bool HasLine(const std::string& text, const std::string& line) {
  return ("\n" + text + "\n").find("\n" + line + "\n") != std::string::npos;
}

// The option lines every variant edits, in both shipped templates.
struct VariantCase {
  int vpnType;
  const char* proto;
  // Lines that must appear whole in the edited output, and below, lines that must not.
  std::vector<const char*> present;
  std::vector<const char*> absent;
};

class ShippedTemplateTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ShippedTemplateTest, EachVariantGetsItsOwnOptions) {
  const std::string templ = ShippedTemplate(GetParam());
  ASSERT_FALSE(templ.empty());
  // Types 2 and 4 are udp, keeping exit-notify and pings and commenting the retry options; 3 and 5
  // are tcp-client, doing the reverse; 2 and 3 set use-obfs 0, and 4 and 5 set use-obfs 1.
  const VariantCase cases[] = {
      {2, "udp",
       {"explicit-exit-notify 2", "use-obfs 0", "ping 10", "ping-exit 60", "hand-window 30",
        ";connect-retry 2 5", ";connect-retry-max 3"},
       {"use-obfs 1", "connect-retry 2 5"}},
      {3, "tcp-client",
       {"use-obfs 0", ";ping 10", ";ping-exit 60", ";hand-window 30", "connect-retry 2 5",
        "connect-retry-max 3"},
       {"explicit-exit-notify 2", "use-obfs 1", "ping 10"}},
      {4, "udp",
       {"explicit-exit-notify 2", "use-obfs 1", "ping 10", ";connect-retry 2 5",
        ";connect-retry-max 3"},
       {"use-obfs 0"}},
      {5, "tcp-client",
       {"use-obfs 1", ";ping 10", ";ping-exit 60", ";hand-window 30", "connect-retry 2 5"},
       {"explicit-exit-notify 2", "use-obfs 0"}},
  };
  for (const VariantCase& c : cases) {
    SCOPED_TRACE(c.vpnType);
    const std::string out = EditClientConfig(templ, c.vpnType, "10.1.2.3", "1194");
    EXPECT_TRUE(HasLine(out, "remote 10.1.2.3 1194"));
    EXPECT_TRUE(HasLine(out, std::string("proto ") + c.proto));
    for (const char* line : c.present) EXPECT_TRUE(HasLine(out, line)) << line;
    for (const char* line : c.absent) EXPECT_FALSE(HasLine(out, line)) << line;
    // No brace left means every placeholder in the shipped template was filled.
    EXPECT_EQ(out.find('{'), std::string::npos);
    // The proxy line the settings window edits and the ping filter survive.
    EXPECT_TRUE(HasLine(out, ";http-proxy [proxy server] [proxy port #]"));
  }
}

// "use-obfs" belongs to the OpenVPN build shipped with the program; a stock
// build (e.g. a Windows release taking OpenVPN's own installer) stops at it
// unless told to skip it. A build that knows the option still uses it.
TEST_P(ShippedTemplateTest, StockOpenVpnMaySkipTheObfuscationOption) {
  const std::string templ = ShippedTemplate(GetParam());
  // The leading newline requires each to start a line, and the ignore line must precede the option
  // it covers.
  size_t ignore = templ.find("\nignore-unknown-option use-obfs\n");
  size_t option = templ.find("\nuse-obfs 1\n");
  ASSERT_NE(ignore, std::string::npos);
  ASSERT_NE(option, std::string::npos);
  EXPECT_LT(ignore, option);
}

INSTANTIATE_TEST_SUITE_P(Templates, ShippedTemplateTest,
                         ::testing::Values("template_linux.ovpn", "template_win.ovpn"));

TEST(ShippedTemplate, LinuxOneLetsStockOpenVpnSkipObfuscationAndServerPings) {
  const std::string templ = ShippedTemplate("template_linux.ovpn");
  // Unlike the parameterised check, the ignore line is matched without a leading newline, so it
  // may also be the file's first line.
  size_t ignore = templ.find("ignore-unknown-option use-obfs\n");
  size_t option = templ.find("\nuse-obfs 1\n");
  ASSERT_NE(ignore, std::string::npos);
  ASSERT_NE(option, std::string::npos);
  EXPECT_LT(ignore, option);
  for (int type : {2, 3, 4, 5}) {
    const std::string out = EditClientConfig(templ, type, "10.1.2.3", "1194");
    // The ping edits leave the filter alone because "ping" there is not at the start of its line.
    EXPECT_TRUE(HasLine(out, "pull-filter ignore \"ping\"")) << type;
    EXPECT_TRUE(HasLine(out, "ignore-unknown-option use-obfs")) << type;
  }
}

struct EditCase {
  const char* name;
  const char* templ;
  int vpnType;
  const char* expected;
};

TEST(EditClientConfig, CasesOfTheEditTable) {
  // Each case traces one edit rule: for example, type 3 drops explicit-exit-notify 1 whole though
  // its value is not 2, and the next line, hand-window 20, only gains a ';', with nothing
  // swallowed.
  const EditCase cases[] = {
      {"no placeholder keeps the template's own address", "remote 1.1.1.1 {port}\n", 2,
       "remote 1.1.1.1 443\n"},
      {"only the first ip placeholder is filled", "remote {ip} {port}\n# {ip}\n", 2,
       "remote 10.0.0.9 443\n# {ip}\n"},
      {"tcp removes the whole exit-notify line", "a\nexplicit-exit-notify 2\nb\n", 3, "a\nb\n"},
      {"udp keeps the exit-notify line", "a\nexplicit-exit-notify 2\nb\n", 4,
       "a\nexplicit-exit-notify 2\nb\n"},
      {"exit-notify as the last line without break", "a\nexplicit-exit-notify 2", 5, "a\n"},
      {"exit-notify with another value does not swallow later lines",
       "explicit-exit-notify 1\nhand-window 20\n", 3, ";hand-window 20\n"},
      {"a ping inside another option is left alone",
       "pull-filter ignore \"ping\"\nping-exit 60\nping 10\n", 3,
       "pull-filter ignore \"ping\"\n;ping-exit 60\n;ping 10\n"},
      {"connect-retry-max before connect-retry", "connect-retry-max 3\nconnect-retry 2\n", 2,
       ";connect-retry-max 3\n;connect-retry 2\n"},
      {"obfuscation value elsewhere than the option line is untouched",
       "use-obfs 0\nping 10\n", 2, "use-obfs 0\nping 10\n"},
      {"the obfuscation switch is found behind its ignore line",
       "ignore-unknown-option use-obfs\nuse-obfs 1\n", 3,
       "ignore-unknown-option use-obfs\nuse-obfs 0\n"},
      {"commented options are not options", ";ping 5\nping 10\n", 5, ";ping 5\n;ping 10\n"},
      {"indented option keeps its indent", "  ping 10\n", 3, "  ;ping 10\n"},
      {"unknown protocol only fills address and port", "{ip}:{port} {proto_name}\nping 1\n", 7,
       "10.0.0.9:443 {proto_name}\nping 1\n"},
      {"empty template", "", 2, ""},
  };
  // Type 7 falls outside 2 to 5, so only {ip} and {port} are filled, while {proto_name} and the
  // ping line stay as written; an empty template stays empty.
  for (const EditCase& c : cases) {
    std::string ip = "10.0.0.9";
    EXPECT_EQ(EditClientConfig(c.templ, c.vpnType, ip, "443"), c.expected) << c.name;
  }
}

// An address passes only as four decimal parts from 0 to 255 with no leading zero, sign or
// whitespace; a port passes only as 1 to 65535 with no leading zero or sign; trailing text such as
// a second line fails both, and no input passes both.
TEST(ServiceValues, OnlyDottedIpv4AndPortNumbersPass) {
  const struct {
    const char* text;
    bool ip;
    bool port;
  } cases[] = {
      {"10.0.0.1", true, false},
      {"255.255.255.255", true, false},
      {"0.0.0.0", true, false},
      {"1.2.3", false, false},
      {"1.2.3.4.5", false, false},
      {"256.1.1.1", false, false},
      {"01.2.3.4", false, false},
      {"1..2.3", false, false},
      {"1.2.3.4 ", false, false},
      {"1.2.3.4\nup /bin/sh", false, false},
      {"-1.2.3.4", false, false},
      {"1.2.3.4.", false, false},
      {"a.b.c.d", false, false},
      {"", false, false},
      {"1194", false, true},
      {"1", false, true},
      {"65535", false, true},
      {"0", false, false},
      {"65536", false, false},
      {"001194", false, false},
      {"80 ", false, false},
      {"443\nscript-security 3", false, false},
      {"+443", false, false},
  };
  for (const auto& c : cases) {
    // The value is quoted in failure output, so trailing spaces and line breaks are visible.
    EXPECT_EQ(openvpn::IsDottedIpv4(c.text), c.ip) << '"' << c.text << '"';
    EXPECT_EQ(openvpn::IsPortNumber(c.text), c.port) << '"' << c.text << '"';
  }
}

}  // namespace
