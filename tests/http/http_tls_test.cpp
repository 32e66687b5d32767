// https against the devservice's throwaway CA: a good certificate is used, a
// wrong host name or an unknown CA fails with the transport's error, never
// silently.
#include <gtest/gtest.h>

#include <set>

#include "ci_need.h"
#include "http/http_ops.h"
#include "live_service.h"
#include "test_dir.h"

namespace {

// Runs one GET by hand so that the exception's OS error can be seen.
std::optional<CHttpException> GetError(const std::string& url) {
  try {
    WinHttpSession session(kDownloadAgent);
    session.Open();
    session.SetTimeouts();
    UrlParts parts;
    parts.Crack(url);
    WinHttpConnection connection(session.handle, parts);
    connection.Open();
    WinHttpRequest request(connection.handle, "GET", parts);
    request.Open();
    request.Send();
    request.ReadText();
  } catch (const CHttpException& e) {
    return e;
  }
  return std::nullopt;
}

// What WinHTTP may report for a refused certificate; wine's gives 12157
// (secure channel error) for both cases.
const std::set<uint32_t> kTlsErrors = {12037, 12038, 12045, 12057, 12157, 12175};

class LiveTls : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Live().tlsPort == 0) VOLAN_SKIP_OR_FAIL_IN_CI() << "no https devservice: " << Live().whyNot;
  }
  void TearDown() override { (void)platform::UseCaBundleFile(""); }  // Windows: no bundle
  std::string Url(const char* host, const char* path) {
    return std::string("https://") + host + ":" + std::to_string(Live().tlsPort) + path;
  }
  TestProgramDir dir;
};

TEST_F(LiveTls, TrustedCertificateDownloadsAndPosts) {
  if (Live().caFile.empty() || !platform::UseCaBundleFile(Live().caFile)) {
    GTEST_SKIP() << "the test CA cannot be trusted on this system";
  }
  SessionSlot slot;
  std::string target = dir.Path() + "v.ini";
  ASSERT_EQ(HttpDownload(slot, Url("localhost", "/version.ini"), target), 0);
  EXPECT_EQ(ReadWholeFile(target),
            ReadWholeFile(std::string(VOLAN_SOURCE_DIR) + "/tests/http/data/www/version.ini"));
  std::string reply;
  SessionSlot post;
  ASSERT_EQ(HttpPost(reply, post, Url("localhost", "/_x/bytes/10240/a"), "m=1"), 0);
  EXPECT_EQ(reply, Letters(10240));
  // Over TLS too the request stays HTTP/1.1: no HTTP/2 is offered.
  const std::string seen = SeenRequest("/_x/bytes/10240/a", Url("localhost", ""));
  EXPECT_NE(seen.find("version HTTP/1.1\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("alpn "), std::string::npos) << seen;
  EXPECT_EQ(seen.find("h2"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("header Accept:"), std::string::npos) << seen;
}

TEST_F(LiveTls, WrongHostNameFails) {
  const bool exact = !Live().caFile.empty() && platform::UseCaBundleFile(Live().caFile);
  // The certificate names "localhost" only.
  auto e = GetError(Url("127.0.0.1", "/version.ini"));
  ASSERT_TRUE(e.has_value());
  RecordProperty("systemError", static_cast<int>(e->systemError));
  EXPECT_EQ(e->code, 1007);
  if (exact) {
    EXPECT_EQ(e->systemError, 12038u);
  } else {
    EXPECT_TRUE(kTlsErrors.count(e->systemError)) << e->systemError;
  }
  SessionSlot slot;
  EXPECT_EQ(HttpDownload(slot, Url("127.0.0.1", "/version.ini"), dir.Path() + "x"), 1007);
  bool exists = true;
  ReadWholeFile(dir.Path() + "x", &exists);
  EXPECT_FALSE(exists);
}

TEST_F(LiveTls, UnknownAuthorityFails) {
  // The system store, which lacks the test CA.
  const bool exact = platform::UseCaBundleFile("");
  auto e = GetError(Url("localhost", "/version.ini"));
  ASSERT_TRUE(e.has_value());
  RecordProperty("systemError", static_cast<int>(e->systemError));
  EXPECT_EQ(e->code, 1007);
  if (exact) {
    EXPECT_EQ(e->systemError, 12045u);
  } else {
    EXPECT_TRUE(kTlsErrors.count(e->systemError)) << e->systemError;
  }
  std::string reply = "earlier";
  SessionSlot slot;
  EXPECT_EQ(HttpPost(reply, slot, Url("localhost", "/login.php"), "m=1"), 1007);
  EXPECT_EQ(reply, "earlier");
}

}  // namespace
