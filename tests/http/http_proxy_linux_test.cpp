// The browser proxy of a Linux user (http_proxy / no_proxy) is used for
// requests and skipped for bypassed hosts. The devservice plays the proxy;
// the target is a closed port on this machine, so only the proxy can answer.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ci_need.h"
#include "http/http_ops.h"
#include "live_service.h"
#include "test_dir.h"

namespace {

class ProxyEnv {
 public:
  ProxyEnv(const std::string& proxy, const char* bypass) {
    setenv("http_proxy", proxy.c_str(), 1);
    if (bypass) {
      setenv("no_proxy", bypass, 1);
    } else {
      unsetenv("no_proxy");
    }
  }
  ~ProxyEnv() {
    unsetenv("http_proxy");
    unsetenv("no_proxy");
  }
};

TEST(LiveProxy, RequestsGoThroughTheBrowserProxyUnlessBypassed) {
  if (Live().port == 0) VOLAN_SKIP_OR_FAIL_IN_CI() << "no devservice: " << Live().whyNot;
  TestProgramDir dir;
  const std::string target = "http://localhost:" + std::to_string(ClosedPort()) + "/login.php";
  {
    ProxyEnv env("127.0.0.1:" + std::to_string(Live().port), nullptr);
    SessionSlot slot;
    std::string reply;
    ASSERT_EQ(HttpPost(reply, slot, target, "m=1"), 0);
    EXPECT_EQ(reply.rfind("proxied " + target + "?", 0), 0u) << reply;
    EXPECT_EQ(slot->accessType, 3u);
  }
  {
    // Bypassed: straight to the closed port.
    ProxyEnv env("127.0.0.1:" + std::to_string(Live().port), "example.lan,localhost");
    SessionSlot slot;
    std::string reply = "earlier";
    EXPECT_EQ(HttpPost(reply, slot, target, "m=1"), 1007);
    EXPECT_EQ(reply, "earlier");
  }
  {
    // No proxy at all: direct, as before.
    SessionSlot slot;
    std::string reply;
    ASSERT_EQ(HttpPost(reply, slot, LiveHost() + "/_x/text/direct/a", "m=1"), 0);
    EXPECT_EQ(reply, "direct");
    EXPECT_EQ(slot->accessType, 1u);
  }
}

}  // namespace
