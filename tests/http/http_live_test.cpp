// Posts and downloads against the real devservice on 127.0.0.1, through the
// OS transport (libcurl on Linux, WinHTTP under wine).
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <regex>
#include <thread>
#include <vector>

#include "ci_need.h"
#include "http/http_ops.h"
#include "live_service.h"
#include "test_dir.h"

namespace {

// Each test gets a fresh program directory. It is skipped, or fails in CI, when the devservice
// could not be started.
class LiveHttp : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Live().port == 0) VOLAN_SKIP_OR_FAIL_IN_CI() << "no devservice: " << Live().whyNot;
  }
  TestProgramDir dir;
};

struct DownloadCase {
  const char* name;
  std::string path;
  int result;
  std::optional<std::string> content;  // nullopt: the file must not exist
};

// The expected file content is read from the devservice's data tree, so the check follows that
// file. A non-2xx status is returned as the result itself and leaves no file. A body longer than
// its Content-Length is cut at the length, and a reply with no length is read to the end.
TEST_F(LiveHttp, DownloadOutcomes) {
  const std::string version = ReadWholeFile(std::string(VOLAN_SOURCE_DIR) +
                                            "/tests/http/data/www/version.ini");
  ASSERT_FALSE(version.empty());
  const DownloadCase cases[] = {
      {"served file", "/version.ini", 0, version},
      {"404 creates no file", "/_x/status/404/version.ini", 404, std::nullopt},
      {"500 creates no file", "/_x/status/500/a", 500, std::nullopt},
      {"no Content-Length: read to the end", "/_x/nolength/70000/a", 0, Letters(70000)},
      {"more bytes than announced: stop at the length", "/_x/overlength/5/4000/a", 0, Letters(5)},
      {"empty body", "/_x/bytes/0/a", 0, std::string()},
      {"many chunks", "/_x/bytes/3000000/a", 0, Letters(3000000)},
  };
  for (const DownloadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The same output path is removed after each case, so the existence check never sees a file
    // left by an earlier case.
    std::string target = dir.Path() + "out.bin";
    SessionSlot slot;
    // No scheme: taken as http.
    EXPECT_EQ(HttpDownload(slot, LiveHost() + c.path, target), c.result);
    bool exists = false;
    std::string got = ReadWholeFile(target, &exists);
    EXPECT_EQ(exists, c.content.has_value());
    if (c.content) {
      EXPECT_EQ(got.size(), c.content->size());
      EXPECT_TRUE(got == *c.content);
    }
    std::remove(target.c_str());
  }
}

// The server drops the connection partway through the body, which must end as 1011.
TEST_F(LiveHttp, DownloadCutShortIsAReadErrorNotAFile) {
  SessionSlot slot;
  EXPECT_EQ(HttpDownload(slot, "http://" + LiveHost() + "/_x/drop/100000/1000/a",
                         dir.Path() + "cut.bin"),
            1011);
}

// The request reaches the server, counted as one more hit, before the missing folder makes the
// download return -1.
TEST_F(LiveHttp, DownloadIntoMissingFolderIsMinusOneAfterTheHead) {
  const int before = HitCount("/version.ini");
  SessionSlot slot;
  EXPECT_EQ(HttpDownload(slot, LiveHost() + "/version.ini", dir.Path() + "no/such/dir/v.ini"), -1);
  EXPECT_EQ(HitCount("/version.ini"), before + 1);
}

std::string Lower(std::string s) {
  // The cast through unsigned char keeps tolower defined for bytes above 127.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Both transports send what WinHTTP sends by default: HTTP/1.1, the agent,
// and no Accept header.
TEST_F(LiveHttp, RequestsGoAsHttp11WithoutAcceptHeader) {
  SessionSlot slot;
  std::string reply;
  ASSERT_EQ(HttpPost(reply, slot, LiveHost() + "/_x/text/ok/wire-post", "m=1"), 0);
  std::string seen = SeenRequest("/_x/text/ok/wire-post");
  EXPECT_NE(seen.find("method POST\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("version HTTP/1.1\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("header User-Agent: VolanClient\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("header Content-Type: application/x-www-form-urlencoded\n"),
            std::string::npos)
      << seen;
  // Headers are searched lower-cased so that a transport sending "Accept" in any letter case is
  // still caught.
  EXPECT_EQ(Lower(seen).find("header accept:"), std::string::npos) << seen;
  SessionSlot get;
  ASSERT_EQ(HttpDownload(get, LiveHost() + "/_x/text/ok/wire-get", dir.Path() + "w"), 0);
  seen = SeenRequest("/_x/text/ok/wire-get");
  EXPECT_NE(seen.find("method GET\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("version HTTP/1.1\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find(std::string("header User-Agent: ") + kDownloadAgent + "\n"),
            std::string::npos)
      << seen;
  EXPECT_EQ(Lower(seen).find("header accept:"), std::string::npos) << seen;
  // The GET must not carry the form header that the POST adds.
  EXPECT_EQ(Lower(seen).find("header content-type:"), std::string::npos) << seen;
}

// The echo path replies with the target it received, so the stamp's joining can be read back. It
// gets '?' when there is no query and '&' after an existing one.
TEST_F(LiveHttp, TimeStampJoinsTheQuery) {
  SessionSlot slot;
  std::string reply;
  // A GET after a query gets "&" (a POST's second "?" is checked without a
  // server: this one refuses such targets).
  ASSERT_EQ(HttpPost(reply, slot, LiveHost() + "/_x/echo/p", "x"), 0);
  EXPECT_TRUE(std::regex_match(reply, std::regex(R"(/_x/echo/p\?[0-9]+)"))) << reply;
  std::string target = dir.Path() + "echo.txt";
  // The slot left by the POST is reused for both downloads.
  ASSERT_EQ(HttpDownload(slot, LiveHost() + "/_x/echo/g?a=1", target), 0);
  std::string got = ReadWholeFile(target);
  EXPECT_TRUE(std::regex_match(got, std::regex(R"(/_x/echo/g\?a=1&[0-9]+)"))) << got;
  ASSERT_EQ(HttpDownload(slot, LiveHost() + "/_x/echo/g", target), 0);
  got = ReadWholeFile(target);
  EXPECT_TRUE(std::regex_match(got, std::regex(R"(/_x/echo/g\?[0-9]+)"))) << got;
  // The stamp is the current time.
  long long stamp = std::atoll(got.substr(got.find('?') + 1).c_str());
  long long now = std::atoll(TimeStampText().c_str());
  EXPECT_LE(std::llabs(now - stamp), 5);
}

struct PostCase {
  const char* name;
  std::string path;
  int result;
  std::optional<std::string> reply;  // nullopt: the caller's text is left alone
};

// Bodies of 10240 and 10241 bytes both come back whole. A 404 still returns 0 but leaves the reply
// alone and logs the status. A body over the cap, or one cut short, gives 1011.
TEST_F(LiveHttp, PostOutcomes) {
  const PostCase cases[] = {
      {"exactly 10240 bytes", "/_x/bytes/10240/a", 0, Letters(10240)},
      {"one past 10240", "/_x/bytes/10241/a", 0, Letters(10241)},
      {"Chinese UTF-8", "/_x/text/%E4%B8%AD%E6%96%87%E5%9B%9E%E5%A4%8D%7Cok/a", 0,
       "中文回复|ok"},
      {"empty body", "/_x/bytes/0/a", 0, std::string()},
      {"no Content-Length", "/_x/nolength/30000/a", 0, Letters(30000)},
      {"404 is a completed exchange", "/_x/status/404/a", 0, std::nullopt},
      {"larger than the cap", "/_x/bytes/17000000/a", 1011, std::nullopt},
      {"cut short", "/_x/drop/5000/100/a", 1011, std::nullopt},
  };
  for (const PostCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string reply = "earlier";
    SessionSlot slot;
    EXPECT_EQ(HttpPost(reply, slot, LiveHost() + c.path, "m=1"), c.result);
    if (c.reply) {
      EXPECT_EQ(reply.size(), c.reply->size());
      EXPECT_TRUE(reply == *c.reply);
    } else {
      EXPECT_EQ(reply, "earlier");
    }
  }
  // The 404 case must have logged its status code line.
  EXPECT_NE(dir.Log().find("http返回代码：404\n"), std::string::npos);
}

// Nothing listens on the closed port, so the failure surfaces at send time as 1007, logged with
// system error 12029. The download gets the same code.
TEST_F(LiveHttp, UnreachablePortIsASendError) {
  const int port = ClosedPort();
  SessionSlot slot;
  std::string reply = "earlier";
  EXPECT_EQ(HttpPost(reply, slot, "127.0.0.1:" + std::to_string(port) + "/login.php", "m=1"),
            1007);
  EXPECT_EQ(reply, "earlier");
  EXPECT_NE(dir.Log().find("发送http请求失败\nHTTP Sendrequest Error 错误码：12029\n"),
            std::string::npos)
      << dir.Log();
  SessionSlot slot2;
  EXPECT_EQ(HttpDownload(slot2, "127.0.0.1:" + std::to_string(port) + "/v.ini",
                         dir.Path() + "v.ini"),
            1007);
}

// A host of 1024 characters or a path of 3072 cannot be split, so both calls give 1010. A path of
// 3071 is sent, and the server's 404 comes back as 0 from the post and 404 from the download.
TEST_F(LiveHttp, OverlongHostOrPathCannotBeSplit) {
  struct Case {
    const char* name;
    std::string url;
    int post;
    int download;
  } cases[] = {
      {"host of 1024", std::string(1024, 'h') + "/x", 1010, 1010},
      {"path of 3072", LiveHost() + "/" + std::string(3071, 'p'), 1010, 1010},
      {"path of 3071 still goes out", LiveHost() + "/" + std::string(3070, 'p'), 0, 404},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionSlot slot;
    std::string reply;
    EXPECT_EQ(HttpPost(reply, slot, c.url, "m=1"), c.post);
    EXPECT_EQ(HttpDownload(slot, c.url, dir.Path() + "x"), c.download);
  }
  EXPECT_NE(dir.Log().find("HTTP Crackurl Error"), std::string::npos);
}

TEST_F(LiveHttp, RetryMakesAtMostTwoAttempts) {
  // The tag makes the flaky and gone paths unique to this run, so their hit counts start from
  // zero.
  const std::string tag = TimeStampText() + std::to_string(::testing::UnitTest::GetInstance()->random_seed());
  // Fails once, then serves the file.
  std::string flaky = "/_x/flaky/r" + tag + "/version.ini";
  // A first failure causes exactly one more attempt, and that attempt succeeds.
  EXPECT_TRUE(HttpDownloadRetry(LiveHost() + flaky, dir.Path() + "f.ini"));
  EXPECT_EQ(HitCount(flaky), 2);
  std::string gone = "/_x/status/404/gone" + tag;
  EXPECT_FALSE(HttpDownloadRetry(LiveHost() + gone, dir.Path() + "g.ini"));
  // Two failures give false after two hits; there is no third attempt.
  EXPECT_EQ(HitCount(gone), 2);
  std::string fine = "/version.ini";
  int before = HitCount(fine);
  EXPECT_TRUE(HttpDownloadRetry(LiveHost() + fine, dir.Path() + "v.ini"));
  // A first-try success makes no second request.
  EXPECT_EQ(HitCount(fine), before + 1);
}

// Eight threads each reuse one slot for 15 posts of distinct sizes. Every reply must match
// exactly, so no thread's session or data may show up in another thread's results.
TEST_F(LiveHttp, ThreadsWithTheirOwnSlotsDoNotDisturbEachOther) {
  constexpr int kThreads = 8, kEach = 15;
  std::vector<int> good(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &good] {
      SessionSlot slot;  // reused across this thread's requests
      for (int i = 0; i < kEach; ++i) {
        // For example, thread 1's request 2 asks for 1000 + 997 + 262 = 2259 bytes.
        size_t n = 1000 + static_cast<size_t>(t * 997 + i * 131);
        std::string reply;
        if (HttpPost(reply, slot, LiveHost() + "/_x/bytes/" + std::to_string(n) + "/t", "m=1") ==
                0 &&
            reply == Letters(n)) {
          ++good[t];
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(good[t], kEach) << "thread " << t;
}

// Waits out the 15 s receive time-out while the body stalls.
TEST_F(LiveHttp, StalledBodyTimesOut) {
  SessionSlot slot;
  // The body stalls past the receive time-out, so the download ends with 1011 rather than hanging.
  EXPECT_EQ(HttpDownload(slot, LiveHost() + "/_x/bodystall/17000/1000/a", dir.Path() + "s"), 1011);
}

}  // namespace
