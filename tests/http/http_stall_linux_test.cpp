// The receive time-out of our own transport while waiting for the reply
// head. (wine's WinHTTP does not enforce it, so this runs on Linux only.)
#include <gtest/gtest.h>

#include "ci_need.h"
#include "http/http_ops.h"
#include "live_service.h"
#include "test_dir.h"

namespace {

TEST(LiveHttpHead, StalledHeadTimesOut) {
  if (Live().port == 0) VOLAN_SKIP_OR_FAIL_IN_CI() << "no devservice: " << Live().whyNot;
  TestProgramDir dir;
  SessionSlot slot;
  std::string reply = "earlier";
  EXPECT_EQ(HttpPost(reply, slot, LiveHost() + "/_x/stall/17000/version.ini", "m=1"), 1007);
  EXPECT_EQ(reply, "earlier");
  EXPECT_NE(dir.Log().find("发送http请求失败\nHTTP Sendrequest Error 错误码：12002\n"),
            std::string::npos)
      << dir.Log();
}

}  // namespace
