// The proxy checks and the template rewrite: only checked values reach the
// template, and only the proxy line after the comment line changes.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/fs.h"
#include "temp_dir.h"
#include "windows/setting_proxy.h"

namespace {

// Must match the template's marker line character for character; the rewrite and file tests build
// every input around it, and its 41 characters plus the newline make the 42-byte prefix that the
// file test skips with substr.
const std::string kComment = ";http-proxy [proxy server] [proxy port #]";

// Each row gives raw host text and what ProxyHostForTemplate returns. IPv6 comes back without
// brackets, whether it had them or not. A port suffix, a trailing dot, doubled dots, an
// underscore, blanks, quotes, line breaks, non-ASCII text, a bracketed name and malformed IPv6 are
// all refused.
TEST(SettingProxy, HostCheck) {
  const struct {
    const char* text;
    const char* written;  // nullptr: refused
  } cases[] = {
      {"proxy1", "proxy1"},
      {"my-proxy.example.com", "my-proxy.example.com"},
      {"192.168.1.10", "192.168.1.10"},
      {"[2001:db8::1]", "2001:db8::1"},
      {"2001:db8::1", "2001:db8::1"},
      {"[::1]", "::1"},
      {"[::ffff:10.0.0.1]", "::ffff:10.0.0.1"},
      {"[1:2:3:4:5:6:7:8]", "1:2:3:4:5:6:7:8"},
      {"", nullptr},
      {"-proxy", nullptr},
      {"proxy.", nullptr},
      {"a..b", nullptr},
      {"a b", nullptr},
      {"a\nremote evil 1", nullptr},
      {"a\r", nullptr},
      {"\"a\"", nullptr},
      {"a'b", nullptr},
      {"a_b", nullptr},
      {"[2001:db8::1", nullptr},
      {"[proxy1]", nullptr},
      {"[1::2::3]", nullptr},
      {"[1:2:3:4:5:6:7:8:9]", nullptr},
      {"[12345::1]", nullptr},
      {"[::1]:8080", nullptr},
      {"proxy1:8080", nullptr},
      {"代理", nullptr},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> got = ProxyHostForTemplate(c.text);
    if (c.written) {
      // value_or turns an unexpected refusal into a mismatch against "<refused>", so the failure
      // message names the case.
      EXPECT_EQ(got.value_or("<refused>"), c.written) << c.text;
    } else {
      EXPECT_FALSE(got) << c.text << " -> " << *got;
    }
  }
}

// Ports are accepted only as plain decimal digits from 1 to 65535. A leading zero as in "000080",
// a sign, a blank, a letter or a trailing newline are refused.
TEST(SettingProxy, PortCheck) {
  const struct {
    const char* text;
    bool ok;
  } cases[] = {{"1", true},     {"8080", true},  {"65535", true}, {"0", false},
               {"65536", false}, {"", false},     {"80a", false},  {"-1", false},
               {" 80", false},   {"8080\n", false}, {"000080", false}};
  for (const auto& c : cases) EXPECT_EQ(IsValidProxyPort(c.text), c.ok) << c.text;
}

// An http= entry wins wherever it stands, a bare host:port entry beats https=, and socks= alone
// yields nothing. Items split on ';' or blanks, so "http=bad host:1" leaves the bare item
// "host:1". An entry failing the checks is skipped, so "http=bad_host:1;x:2" gives x and 2. An
// unbracketed IPv6 with a port is refused.
TEST(SettingProxy, BrowserListPicksTheHttpProxy) {
  const struct {
    const char* list;
    const char* host;  // nullptr: none usable
    const char* port;
  } cases[] = {
      {"proxy1:8080", "proxy1", "8080"},
      {"http=a:1;https=b:2", "a", "1"},
      {"https=b:2;http=a:1", "a", "1"},
      {"socks=s:1080;http=[2001:db8::2]:3128", "2001:db8::2", "3128"},
      {"http=a:1 https=b:2", "a", "1"},
      {"https=b:2;plain.example:81", "plain.example", "81"},
      {"https=b:2", "b", "2"},
      {"http://proxy1:8080/", "proxy1", "8080"},
      {"[::1]:8080", "::1", "8080"},
      {"socks=s:1080", nullptr, nullptr},
      {"", nullptr, nullptr},
      {"http=a", nullptr, nullptr},
      {"http=a:99999", nullptr, nullptr},
      {"2001:db8::1:8080", nullptr, nullptr},
      {"http=a\nb:1", nullptr, nullptr},
      {"http=bad_host:1;x:2", "x", "2"},
      {"http=bad host:1", "host", "1"},  // blanks separate items
  };
  for (const auto& c : cases) {
    const std::optional<ProxyEndpoint> p = ProxyFromBrowserList(c.list);
    // A null host marks lists with no usable entry, and the loop skips the field checks for them.
    if (!c.host) {
      EXPECT_FALSE(p) << c.list << " -> " << p->host;
      continue;
    }
    ASSERT_TRUE(p) << c.list;
    EXPECT_EQ(p->host, c.host) << c.list;
    EXPECT_EQ(p->port, c.port) << c.list;
  }
}

// Rows run the rewrite with a proxy (set) or with nullptr (clear). Every http-proxy line directly
// after the comment is replaced or removed, however many there are. An option that only starts
// with http-proxy, such as http-proxy-timeout, stays. Line endings follow the file's own. A
// comment on the last line gains an ending before the new line. A comment not starting its line
// counts as absent, giving nullopt.
TEST(SettingProxy, TemplateRewrite) {
  const ProxyEndpoint proxy{"p", "8080"};
  const std::string line = "http-proxy p 8080";
  const struct {
    std::string what, before;
    bool set;
    std::optional<std::string> after;
  } cases[] = {
      {"set", "a\n" + kComment + "\nb\n", true, "a\n" + kComment + "\n" + line + "\nb\n"},
      {"replace", "a\n" + kComment + "\nhttp-proxy old 1\nb\n", true,
       "a\n" + kComment + "\n" + line + "\nb\n"},
      {"remove", "a\n" + kComment + "\nhttp-proxy old 1\nb\n", false, "a\n" + kComment + "\nb\n"},
      {"remove two left by hand", kComment + "\nhttp-proxy x 1\nhttp-proxy y 2\nb\n", false,
       kComment + "\nb\n"},
      {"nothing to remove", "a\n" + kComment + "\nb\n", false, "a\n" + kComment + "\nb\n"},
      {"CRLF kept", "a\r\n" + kComment + "\r\nb\r\n", true,
       "a\r\n" + kComment + "\r\n" + line + "\r\nb\r\n"},
      {"comment is the last line", "a\n" + kComment, true, "a\n" + kComment + "\n" + line + "\n"},
      {"comment ends the text after a CR", "a\r\n" + kComment + "\r", true,
       "a\r\n" + kComment + "\r\n" + line + "\r\n"},
      {"a later directive stays", kComment + "\nverb 3\nhttp-proxy-retry\n", false,
       kComment + "\nverb 3\nhttp-proxy-retry\n"},
      {"a similar option after the comment stays", kComment + "\nhttp-proxy-timeout 5\n", true,
       kComment + "\n" + line + "\nhttp-proxy-timeout 5\n"},
      {"comment inside another line does not count", "#" + kComment + "\n", true, std::nullopt},
      {"no comment", "client\n", true, std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> got = TemplateWithProxy(c.before, c.set ? &proxy : nullptr);
    EXPECT_EQ(got, c.after) << c.what;
  }
}

// Runs WriteTemplateProxy against a real file in a temporary directory and reads the result back
// byte for byte.
TEST(SettingProxy, TemplateFileKeepsItsTailAndReportsProblems) {
  TempDir tmp;
  const std::string path = tmp.Dir() + "template.ovpn";
  // Longer than one 4096-byte block: the tail must survive.
  std::string body = kComment + "\n";
  for (int i = 0; i < 400; ++i) body += "# filler line " + std::to_string(i) + "\n";
  body += "verb 3\n";
  ASSERT_TRUE(platform::WriteFileBytes(path, body));
  const ProxyEndpoint proxy{"p", "1"};
  // The expected text is the comment line, then the new proxy line, then every byte after the
  // comment's 42 bytes, unchanged.
  EXPECT_EQ(WriteTemplateProxy(path, &proxy), TemplateResult::Ok);
  EXPECT_EQ(platform::ReadFileBytes(path).value_or(""),
            kComment + "\nhttp-proxy p 1\n" + body.substr(kComment.size() + 1));
  // Clearing afterwards must give back the original bytes exactly, the filler and tail included.
  EXPECT_EQ(WriteTemplateProxy(path, nullptr), TemplateResult::Ok);
  EXPECT_EQ(platform::ReadFileBytes(path).value_or(""), body);

  // A path that does not exist reports Missing. A file without the comment line reports Incomplete
  // and is left as it was.
  EXPECT_EQ(WriteTemplateProxy(path + ".none", &proxy), TemplateResult::Missing);
  ASSERT_TRUE(platform::WriteFileBytes(path, "client\n"));
  EXPECT_EQ(WriteTemplateProxy(path, &proxy), TemplateResult::Incomplete);
  EXPECT_EQ(platform::ReadFileBytes(path).value_or(""), "client\n");
}

}  // namespace
