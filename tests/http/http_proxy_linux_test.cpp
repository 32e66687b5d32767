// The browser proxy of a Linux user (the proxy variables) is used for
// requests and skipped for bypassed hosts, and it is the very list the
// start-up probe reports. The devservice plays the proxy; the target is a
// closed port on this machine, so only the proxy can answer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "ci_need.h"
#include "http/http_ops.h"
#include "live_service.h"
#include "platform/proxy.h"
#include "test_dir.h"

namespace {

const char* const kProxyVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                       "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

// Sets exactly the given proxy variables for its lifetime.
class ProxyEnv {
 public:
  explicit ProxyEnv(const std::map<std::string, std::string>& vars) {
    for (const char* name : kProxyVariables) unsetenv(name);
    for (const auto& [name, value] : vars) setenv(name.c_str(), value.c_str(), 1);
  }
  ~ProxyEnv() {
    for (const char* name : kProxyVariables) unsetenv(name);
  }
};

struct ProxyCase {
  const char* name;
  std::map<std::string, std::string> vars;
  bool proxied;  // else straight to the closed port: 1007
};

TEST(LiveProxy, RequestsGoThroughTheProbedProxyUnlessBypassed) {
  if (Live().port == 0) VOLAN_SKIP_OR_FAIL_IN_CI() << "no devservice: " << Live().whyNot;
  TestProgramDir dir;
  const std::string proxy = "127.0.0.1:" + std::to_string(Live().port);
  const std::string target = "http://localhost:" + std::to_string(ClosedPort()) + "/login.php";
  const ProxyCase cases[] = {
      {"http_proxy", {{"http_proxy", proxy}}, true},
      {"bypassed", {{"http_proxy", proxy}, {"no_proxy", "example.lan,localhost"}}, false},
      {"all_proxy serves http", {{"all_proxy", "http://" + proxy}}, true},
      {"upper-case ALL_PROXY", {{"ALL_PROXY", proxy}}, true},
      // An https proxy is not one for plain http.
      {"https_proxy only", {{"https_proxy", "http://" + proxy}}, false},
      {"lower case wins", {{"http_proxy", proxy}, {"HTTP_PROXY", "127.0.0.1:1"}}, true},
      {"password with # and /", {{"http_proxy", "http://bob:p#s/s@" + proxy}}, true},
  };
  for (const ProxyCase& c : cases) {
    SCOPED_TRACE(c.name);
    ProxyEnv env(c.vars);
    SessionSlot slot;
    std::string reply = "earlier";
    const int result = HttpPost(reply, slot, target, "m=1");
    // The session carries what the probe logs, nothing of its own.
    auto probed = platform::ProbeUserProxy();
    ASSERT_TRUE(probed.has_value());
    EXPECT_EQ(slot->proxy.value_or(""), probed->proxy);
    EXPECT_EQ(slot->proxyBypass.value_or(""), probed->proxy.empty() ? "" : probed->bypass);
    if (c.proxied) {
      ASSERT_EQ(result, 0);
      EXPECT_EQ(reply.rfind("proxied " + target + "?", 0), 0u) << reply;
      EXPECT_EQ(slot->accessType, 3u);
    } else {
      EXPECT_EQ(result, 1007);
      EXPECT_EQ(reply, "earlier");
    }
  }
  {
    // No proxy at all: direct, as before.
    ProxyEnv env({});
    SessionSlot slot;
    std::string reply;
    ASSERT_EQ(HttpPost(reply, slot, LiveHost() + "/_x/text/direct/a", "m=1"), 0);
    EXPECT_EQ(reply, "direct");
    EXPECT_EQ(slot->accessType, 1u);
  }
}

}  // namespace
