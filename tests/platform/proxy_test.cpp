// The proxy variables turned into a WinHTTP-style proxy list, and the
// system probe answering at all.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/http_proxy_list.h"
#include "platform/proxy.h"

namespace {

struct Case {
  const char* name;
  std::map<std::string, std::string> vars;
  std::string proxy;
  std::string bypass;
};

TEST(Proxy, VariablesToProxyList) {
  const std::vector<Case> cases = {
      {"nothing set", {}, "", ""},
      {"one proxy for both schemes",
       {{"http_proxy", "http://p:3128"}, {"https_proxy", "http://p:3128/"}}, "p:3128", ""},
      {"credentials never kept",
       {{"http_proxy", "http://user:secret@p:3128/"}, {"https_proxy", "http://p:3128"}},
       "p:3128", ""},
      {"user part holding # ? and /",
       {{"http_proxy", "http://bob:p#ss@proxy:3128"}, {"https_proxy", "bob:p?s/s@proxy:3128/x"}},
       "proxy:3128", ""},
      {"user part holding @", {{"all_proxy", "http://bob:p@ss@proxy:3128/"}}, "proxy:3128", ""},
      {"http only", {{"http_proxy", "p:3128"}}, "http=p:3128", ""},
      {"different proxies", {{"http_proxy", "http://a:1"}, {"https_proxy", "http://b:2"}},
       "http=a:1;https=b:2", ""},
      {"upper case used when lower is unset", {{"HTTPS_PROXY", "http://b:2"}}, "https=b:2", ""},
      {"lower case wins", {{"http_proxy", "http://a:1"}, {"HTTP_PROXY", "http://z:9"}},
       "http=a:1", ""},
      {"all_proxy serves both", {{"all_proxy", "http://a:1"}}, "a:1", ""},
      {"socks proxy", {{"all_proxy", "socks5h://s:1080"}}, "socks=s:1080", ""},
      {"socks beside http", {{"http_proxy", "http://a:1"}, {"ALL_PROXY", "socks5://s:1080"}},
       "http=a:1;socks=s:1080", ""},
      {"malformed value ignored", {{"http_proxy", "http://a b:1"}, {"https_proxy", "http://:1"}},
       "", ""},
      {"IPv6 host", {{"all_proxy", "http://[::1]:8080"}}, "[::1]:8080", ""},
      {"bypass list", {{"no_proxy", " localhost, 127.0.0.1,,*.lan,bad host"}}, "",
       "localhost;127.0.0.1;*.lan"},
      {"upper-case bypass", {{"NO_PROXY", "10.0.0.0/8"}}, "", "10.0.0.0/8"},
  };
  for (const Case& c : cases) {
    platform::ProxyConfig cfg = platform::ProxyFromVariables([&](const char* n) -> const char* {
      auto it = c.vars.find(n);
      return it == c.vars.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(cfg.proxy, c.proxy) << c.name;
    EXPECT_EQ(cfg.bypass, c.bypass) << c.name;
    EXPECT_FALSE(cfg.autoDetect) << c.name;
  }
}

// The list as the probe reports it, turned into one proxy per request.
TEST(Proxy, ListToRequestProxy) {
  struct ListCase {
    const char* list;
    std::string http, https;
  } cases[] = {
      {"", "", ""},
      {"p:3128", "http://p:3128", "http://p:3128"},
      {"http=a:1;https=b:2", "http://a:1", "http://b:2"},
      {"http=a:1", "http://a:1", ""},
      {"https=b:2", "", "http://b:2"},
      {"HTTP=a:1 https=b:2", "http://a:1", "http://b:2"},
      {"http=a:1;socks=s:1080", "http://a:1", "socks5h://s:1080"},
      {"socks=s:1080", "socks5h://s:1080", "socks5h://s:1080"},
      {"p:1;http=a:1", "http://a:1", "http://p:1"},
      {"http=;p:1", "http://p:1", "http://p:1"},
      {"[::1]:8080", "http://[::1]:8080", "http://[::1]:8080"},
      {"ftp=f:21", "", ""},
  };
  for (const ListCase& c : cases) {
    EXPECT_EQ(platform::ProxyForRequest(c.list, false), c.http) << c.list;
    EXPECT_EQ(platform::ProxyForRequest(c.list, true), c.https) << c.list;
  }
  struct BypassCase {
    const char* list;
    const char* noProxy;
  } bypass[] = {
      {"", ""},
      {"localhost;127.0.0.1", "localhost,127.0.0.1"},
      {"*.lan <local> 10.0.0.0/8", ".lan,10.0.0.0/8"},
      {";;example.org;", "example.org"},
      {"<LOCAL>", ""},
  };
  for (const BypassCase& c : bypass) {
    EXPECT_EQ(platform::BypassToNoProxy(c.list), c.noProxy) << c.list;
  }
}

// What the variables give is what one request uses: the probe's list is
// the only input of the request's proxy.
TEST(Proxy, VariablesThroughToTheRequest) {
  const std::map<std::string, std::string> vars = {{"ALL_PROXY", "http://u:p#w@a:1"},
                                                   {"https_proxy", "http://b:2"}};
  platform::ProxyConfig cfg = platform::ProxyFromVariables([&](const char* n) -> const char* {
    auto it = vars.find(n);
    return it == vars.end() ? nullptr : it->second.c_str();
  });
  EXPECT_EQ(platform::ProxyForRequest(cfg.proxy, false), "http://a:1");
  EXPECT_EQ(platform::ProxyForRequest(cfg.proxy, true), "http://b:2");
}

TEST(Proxy, SystemProbeAnswers) {
  // WinHttpGetIEProxyConfigForCurrentUser works under wine; on Linux the
  // variables are always readable.
  EXPECT_TRUE(platform::ProbeUserProxy().has_value());
}

}  // namespace
