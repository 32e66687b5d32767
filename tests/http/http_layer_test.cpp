// The HTTP layer's own logic over a scripted transport: messages, proxy
// choice, which failure becomes which result and log line, handle clean-up,
// body limits. Plus URL splitting through the OS transport itself.
#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "fake_transport.h"
#include "http/http_ops.h"
#include "http/transport_choice.h"
#include "shell/log.h"
#include "test_dir.h"

namespace {

// Pins the text for each result code. 0 is the Ok text, and 1001 to 1011 each have their own text.
// 1012 and any unlisted code, such as -1, share the unknown text. A nonzero system error is
// appended after the fixed separator and zero appends nothing, as 1004 with 12029 versus 1004 with
// 0 shows; 4294967295 checks that the number is printed unsigned.
TEST(HttpErrorText, CodesTextsAndSystemError) {
  struct Case {
    int code;
    uint32_t sys;
    const char* text;
  } cases[] = {
      {0, 0, "HTTP Ok\n"},
      {1001, 6, "HTTP CloseHandle Error 错误码：6\n"},
      {1002, 0, "HTTP Setopntion Error\n"},
      {1003, 0, "HTTP Open Error\n"},
      {1004, 12029, "HTTP Connect Error 错误码：12029\n"},
      {1004, 0, "HTTP Connect Error\n"},
      {1005, 0, "HTTP Openrequest Error\n"},
      {1006, 0, "HTTP Addheader Error\n"},
      {1007, 4294967295u, "HTTP Sendrequest Error 错误码：4294967295\n"},
      {1008, 0, "HTTP Regedit Error\n"},
      {1009, 0, "HTTP SetTimeout Error\n"},
      {1010, 12006, "HTTP Crackurl Error 错误码：12006\n"},
      {1011, 0, "HTTP Read Web Data Error\n"},
      {1012, 0, "HTTP Unknown Error\n"},
      {-1, 5, "HTTP Unknown Error 错误码：5\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorText(c.code, c.sys), c.text) << c.code;
}

// Proxy use depends on the proxy string alone. A bypass without a proxy opens with access type 1
// and passes neither value. Unreadable settings make DetectProxy return false and fall back to the
// same direct opening.
TEST(HttpSession, BrowserProxyDecidesAccessType) {
  struct Case {
    const char* name;
    bool readable;
    std::optional<std::string> proxy, bypass;
    bool detected;
    uint32_t access;
    std::optional<std::string> usedProxy, usedBypass;
  } cases[] = {
      {"no proxy", true, std::nullopt, std::nullopt, true, 1, std::nullopt, std::nullopt},
      {"one proxy", true, "10.0.0.1:8080", std::nullopt, true, 3, "10.0.0.1:8080", std::nullopt},
      {"proxy and bypass", true, "p:1", "<local>;*.lan", true, 3, "p:1", "<local>;*.lan"},
      {"bypass alone means nothing", true, std::nullopt, "<local>", true, 1, std::nullopt,
       std::nullopt},
      {"unreadable settings stay direct", false, "p:1", std::nullopt, false, 1, std::nullopt,
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTransport fake;
    ScopedHttpTransport use(fake);
    fake.proxyReadable = c.readable;
    fake.browserProxy = {c.proxy, c.bypass};
    {
      WinHttpSession session(kPostAgent);
      EXPECT_EQ(session.DetectProxy(), c.detected);
      EXPECT_TRUE(session.Open());
      EXPECT_TRUE(session.SetTimeouts());
      EXPECT_EQ(fake.agent, "VolanClient");
      EXPECT_EQ(fake.accessType, c.access);
      EXPECT_EQ(fake.proxy, c.usedProxy);
      EXPECT_EQ(fake.bypass, c.usedBypass);
      // These are the four fixed time-out values, in the order the session passes them to
      // SetTimeouts.
      EXPECT_EQ(fake.timeouts, (std::vector<int>{10000, 20000, 10000, 15000}));
    }
    EXPECT_EQ(fake.liveHandles, 0);
  }
}

// Describes one way a request can fail. arm sets the fake's knob, result is the code both HttpPost
// and HttpDownload must return, and sys is the system error expected in the message text.
struct FailureCase {
  const char* name;
  std::function<void(FakeTransport&)> arm;
  int result;
  // A null value marks failures in the body-reading stage, which write no line of their own.
  const char* logLine;  // written before the error's message (POST only)
  uint32_t sys;
};

class HttpFailures : public ::testing::Test {
 protected:
  TestProgramDir dir;
  // Cases follow the request's steps, from opening the session to reading the body. A failed send
  // and a failed reply head both map to 1007. Every read-stage failure maps to 1011, including an
  // empty read and a body shorter than its announced 100 bytes.
  std::vector<FailureCase> cases = {
      {"session", [](FakeTransport& f) { f.failOpen = 12004; }, 1003, "初始化winhttp出错", 12004},
      {"timeouts", [](FakeTransport& f) { f.failTimeouts = 87; }, 1009, "设置winhttp超时出错", 87},
      {"connect", [](FakeTransport& f) { f.failConnect = 12029; }, 1004, "winhttp connect失败",
       12029},
      {"request", [](FakeTransport& f) { f.failOpenRequest = 8; }, 1005, "创建http请求句柄失败", 8},
      {"send", [](FakeTransport& f) { f.failSend = 12029; }, 1007, "发送http请求失败", 12029},
      {"reply head", [](FakeTransport& f) { f.failReceive = 12002; }, 1007, "发送http请求失败",
       12002},
      {"available", [](FakeTransport& f) { f.failAvailable = 12030; }, 1011, nullptr, 12030},
      {"read", [](FakeTransport& f) { f.failRead = 12030; }, 1011, nullptr, 12030},
      {"read gives nothing", [](FakeTransport& f) { f.readGivesNothing = true; }, 1011, nullptr, 0},
      {"body shorter than announced", [](FakeTransport& f) { f.contentLength = 100; }, 1011,
       nullptr, 0},
      // A close that fails while unwinding must not hide the first error.
      {"send, then close fails too",
       [](FakeTransport& f) {
         f.failSend = 12152;
         f.failClose = 6;
       },
       1007, "发送http请求失败", 12152},
  };
};

TEST_F(HttpFailures, PostFoldsEachFailureIntoItsCodeAndLogsIt) {
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetLog();
    FakeTransport fake;
    fake.chunks = {"some reply"};
    c.arm(fake);
    // This is read before the knobs are cleared below. When closes fail, the handle count cannot
    // reach zero and is not checked.
    const bool closesFail = fake.failClose != 0;
    ScopedHttpTransport use(fake);
    std::string reply = "earlier";
    // A fresh slot per case makes each request open its own session.
    SessionSlot slot;
    EXPECT_EQ(HttpPost(reply, slot, "127.0.0.1/login.php", "m=windows"), c.result);
    // No failure may touch the caller's reply text.
    EXPECT_EQ(reply, "earlier");
    std::string expected = c.logLine ? std::string(c.logLine) + "\n" : std::string();
    expected += ErrorText(c.result, c.sys);
    // The log must hold exactly the layer's line, if there is one, then the error text, behind the
    // fixed prefix the log file starts with.
    EXPECT_EQ(dir.Log(), "\xEF\xBB\xBF" + expected);
    // This spot check confirms that the connect case's text carries its system error 12029.
    if (c.result == 1004) {
      EXPECT_EQ(ErrorText(c.result, c.sys), "HTTP Connect Error 错误码：12029\n");
    }
    // The knob is cleared before the slot is reset, so the session's own close succeeds and the
    // count can drop to zero.
    fake.failClose = 0;
    // Destroying the slot closes the session that the failed request left in it.
    slot.reset();
    if (!closesFail) {
      EXPECT_EQ(fake.liveHandles, 0);  // nothing leaks on any way out
    }
  }
}

// The same cases run through the download path. They give identical result codes, but only the
// layer's own line reaches the log.
TEST_F(HttpFailures, DownloadReturnsTheSameCodesWithoutLogging) {
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetLog();
    FakeTransport fake;
    fake.chunks = {"some body"};
    c.arm(fake);
    ScopedHttpTransport use(fake);
    SessionSlot slot;
    EXPECT_EQ(HttpDownload(slot, "127.0.0.1/v.ini", dir.Path() + "v.ini"), c.result);
    // The layer's own line, but never the error's message.
    std::string expected = c.logLine ? std::string(c.logLine) + "\n" : std::string();
    EXPECT_EQ(dir.Log(), "\xEF\xBB\xBF" + expected);
  }
}

// Close reports a failing CloseHandle by throwing with code 1001 and the system error. A
// destructor facing the same failing transport must stay silent, since an exception escaping a
// destructor ends the program.
TEST(HttpHandles, ExplicitCloseRaisesButDestructionDoesNot) {
  FakeTransport fake;
  ScopedHttpTransport use(fake);
  WinHttpSession session(kPostAgent);
  session.Open();
  fake.failClose = 6;
  try {
    session.Close();
    FAIL() << "no exception";
  } catch (const CHttpException& e) {
    EXPECT_EQ(e.code, 1001);
    EXPECT_EQ(e.systemError, 6u);
    EXPECT_EQ(e.message, "HTTP CloseHandle Error 错误码：6\n");
  }
  // The handle is zeroed even though the close failed.
  EXPECT_EQ(session.handle, 0u);
  {
    WinHttpSession other(kPostAgent);
    other.Open();
  }  // must not throw
  SUCCEED();
}

// The POST gets a numeric stamp after '?', exactly one form header, and the body byte for byte.
// Scheme and port come from the URL, with https giving a secure request. Afterwards only the
// session handle, held by the slot, is still live.
TEST(HttpRequest, WhatGoesOnTheWire) {
  TestProgramDir dir;
  FakeTransport fake;
  fake.chunks = {"yes|"};
  ScopedHttpTransport use(fake);
  SessionSlot slot;
  std::string reply;
  ASSERT_EQ(HttpPost(reply, slot, "https://svc.example:8443/a/login.php", "m=1&p=ab+/\r\n"), 0);
  EXPECT_EQ(reply, "yes|");
  EXPECT_EQ(fake.host, "svc.example");
  EXPECT_EQ(fake.port, 8443);
  EXPECT_TRUE(fake.secure);
  EXPECT_EQ(fake.verb, "POST");
  // The target is the URL's path followed by '?' and digits.
  EXPECT_TRUE(std::regex_match(fake.target, std::regex(R"(/a/login\.php\?[0-9]+)"))) << fake.target;
  EXPECT_EQ(fake.headers,
            std::vector<std::string>{"Content-Type: application/x-www-form-urlencoded"});
  EXPECT_EQ(fake.sentBody, "m=1&p=ab+/\r\n");  // unchanged, not URL-encoded
  EXPECT_EQ(fake.liveHandles, 1);              // only the session stays
  slot.reset();
  EXPECT_EQ(fake.liveHandles, 0);

  // A POST after a query still gets "?".
  FakeTransport q;
  q.chunks = {"x"};
  ScopedHttpTransport useQ(q);
  SessionSlot slotQ;
  ASSERT_EQ(HttpPost(reply, slotQ, "127.0.0.1/p?a=1", "m"), 0);
  // A second '?' is added even though the URL already has a query.
  EXPECT_TRUE(std::regex_match(q.target, std::regex(R"(/p\?a=1\?[0-9]+)"))) << q.target;

  FakeTransport get;
  get.chunks = {"x"};
  ScopedHttpTransport use2(get);
  SessionSlot slot2;
  // A bare host defaults to port 80 without TLS. The GET uses the download agent and sends neither
  // headers nor body.
  ASSERT_EQ(HttpDownload(slot2, "127.0.0.1/v.ini", dir.Path() + "v.ini"), 0);
  EXPECT_EQ(get.agent, kDownloadAgent);
  EXPECT_EQ(get.port, 80);
  EXPECT_FALSE(get.secure);
  EXPECT_EQ(get.verb, "GET");
  EXPECT_TRUE(get.headers.empty());
  EXPECT_TRUE(get.sentBody.empty());
}

// A slot holding a session that was never opened makes both calls return -1 without opening any
// handle. Only the POST writes its line to the log.
TEST(HttpRequest, SessionWithoutHandleIsMinusOne) {
  TestProgramDir dir;
  FakeTransport fake;
  ScopedHttpTransport use(fake);
  SessionSlot slot = std::make_unique<WinHttpSession>(kPostAgent);  // never opened
  std::string reply = "earlier";
  EXPECT_EQ(HttpPost(reply, slot, "127.0.0.1/x", "m"), -1);
  EXPECT_EQ(dir.Log(), "\xEF\xBB\xBF建立会话出错\n");
  ResetLog();
  EXPECT_EQ(HttpDownload(slot, "127.0.0.1/x", dir.Path() + "x"), -1);
  EXPECT_EQ(dir.Log(), "\xEF\xBB\xBF");
  EXPECT_EQ(fake.liveHandles, 0);
}

// Reply bytes from all chunks are joined and cut at the first zero byte. Invalid UTF-8 is replaced
// by the replacement sequence, while valid multi-byte characters arriving in separate chunks come
// through intact.
TEST(HttpRequest, ReplyTextDecoding) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    std::string text;
  } cases[] = {
      {"chunks join", {"yes|a", "bc", "|d"}, "yes|abc|d"},
      {"stops at a zero byte", {std::string("ab\0cd", 5)}, "ab"},
      {"broken UTF-8 becomes U+FFFD", {"a\xff" "b"}, "a\xEF\xBF\xBD" "b"},
      {"Chinese", {"\xE4\xB8\xAD", "\xE6\x96\x87"}, "中文"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTransport fake;
    fake.chunks = c.chunks;
    ScopedHttpTransport use(fake);
    SessionSlot slot;
    std::string reply;
    TestProgramDir dir;
    EXPECT_EQ(HttpPost(reply, slot, "127.0.0.1/x", "m"), 0);
    EXPECT_EQ(reply, c.text);
  }
}

// An available count near the uint32 maximum makes HttpPost return 1011 without ever calling
// ReadData. HttpDownload instead asks for at most kMaxChunk per read.
TEST(HttpRequest, HugeAnnouncementsAreRefusedBeforeAllocating) {
  TestProgramDir dir;
  FakeTransport fake;
  fake.claimAvailable = 0xFFFFFFF0u;
  ScopedHttpTransport use(fake);
  SessionSlot slot;
  std::string reply = "earlier";
  EXPECT_EQ(HttpPost(reply, slot, "127.0.0.1/x", "m"), 1011);
  EXPECT_EQ(fake.largestRead, 0u);
  // A download reads such a body in bounded chunks instead.
  FakeTransport get;
  get.claimAvailable = 0xFFFFFFF0u;
  // Reads return nothing, so the download ends with 1011 instead of waiting for the claimed bytes.
  get.readGivesNothing = true;
  ScopedHttpTransport use2(get);
  SessionSlot slot2;
  EXPECT_EQ(HttpDownload(slot2, "127.0.0.1/x", dir.Path() + "x"), 1011);
  EXPECT_LE(get.largestRead, FileDownloadRequest::kMaxChunk);
}

// With Content-Length 4 and an 8-byte chunk, the file gets only "abcd".
TEST(HttpRequest, DownloadNeverWritesPastTheAnnouncedLength) {
  TestProgramDir dir;
  FakeTransport fake;
  fake.contentLength = 4;
  fake.chunks = {"abcdefgh"};
  ScopedHttpTransport use(fake);
  SessionSlot slot;
  ASSERT_EQ(HttpDownload(slot, "127.0.0.1/x", dir.Path() + "x"), 0);
  EXPECT_EQ(ReadWholeFile(dir.Path() + "x"), "abcd");
}

// A status line that cannot be read ("HTTP/1.1 000 X") is no reply: the
// download fails and writes nothing, the post keeps the caller's text.
TEST(HttpRequest, UnreadableStatusIsAFailure) {
  // Status 0 is the code read from a 000 status line; failStatus 12150 makes the status query
  // itself fail.
  struct Case {
    const char* name;
    uint32_t status, failStatus;
  } cases[] = {{"status 000", 0, 0}, {"status not readable", 200, 12150}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestProgramDir dir;
    FakeTransport fake;
    fake.status = c.status;
    fake.failStatus = c.failStatus;
    fake.chunks = {"body"};
    ScopedHttpTransport use(fake);
    SessionSlot slot;
    EXPECT_EQ(HttpDownload(slot, "127.0.0.1/x", dir.Path() + "x"), 1007);
    bool exists = true;
    ReadWholeFile(dir.Path() + "x", &exists);
    EXPECT_FALSE(exists);
    // The retrying download also gives up on these replies.
    EXPECT_FALSE(HttpDownloadRetry("127.0.0.1/x", dir.Path() + "y"));
    std::string reply = "earlier";
    SessionSlot post;
    // The post still counts the exchange as completed and returns 0, but it leaves the reply
    // unchanged.
    EXPECT_EQ(HttpPost(reply, post, "127.0.0.1/x", "m=1"), 0);
    EXPECT_EQ(reply, "earlier");
  }
}

// URL splitting through the OS transport (WinHttpCrackUrl under wine).
TEST(UrlSplit, SystemTransportSplitsLikeWinHttp) {
  // With no scheme the URL is taken as http on port 80, and https defaults to 443. Credentials are
  // dropped from the host, an empty path becomes '/', and port 99999 fails. Hosts of up to 1023
  // characters and paths of up to 3071, counting the leading '/', are accepted; one more character
  // fails with 1010 and a nonzero system error.
  struct Case {
    std::string url;
    bool ok;
    std::string host, target;
    uint16_t port;
    bool secure;
  } cases[] = {
      {"127.0.0.1/login.php", true, "127.0.0.1", "/login.php", 80, false},
      {"http://127.0.0.1:8080/a/b.ini?x=1&y=2", true, "127.0.0.1", "/a/b.ini?x=1&y=2", 8080,
       false},
      {"https://svc.example/v.ini", true, "svc.example", "/v.ini", 443, true},
      {"http://Host.Example:81", true, "Host.Example", "/", 81, false},
      {"http://user:pw@h.example/p", true, "h.example", "/p", 80, false},
      {"http://h.example:99999/", false, "", "", 0, false},
      {std::string(1023, 'h'), true, std::string(1023, 'h'), "/", 80, false},
      {std::string(1024, 'h'), false, "", "", 0, false},
      {"h/" + std::string(3070, 'p'), true, "h", "/" + std::string(3070, 'p'), 80, false},
      {"h/" + std::string(3071, 'p'), false, "", "", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url.substr(0, 60));
    UrlParts parts;
    try {
      // Crack throws CHttpException on failure, so the ok flag is checked in both branches.
      parts.Crack(c.url);
      EXPECT_TRUE(c.ok);
      EXPECT_EQ(parts.host, c.host);
      EXPECT_EQ(parts.Target(), c.target);
      EXPECT_EQ(parts.port, c.port);
      EXPECT_EQ(parts.secure, c.secure);
    } catch (const CHttpException& e) {
      EXPECT_FALSE(c.ok);
      EXPECT_EQ(e.code, 1010);
      EXPECT_NE(e.systemError, 0u);
    }
  }
}

}  // namespace
