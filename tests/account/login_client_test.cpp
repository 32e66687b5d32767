// Signing in against the devservice on 127.0.0.1: choice of login URL,
// refusals, notifications, the write-back to version.ini, the refresh.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "ci_need.h"
#include "account/endpoints.h"
#include "account/login_client.h"
#include "account/relogin.h"
#include "account/sign_in_request.h"
#include "http/live_service.h"
#include "http/test_dir.h"
#include "platform/http_transport.h"
#include "platform/ini.h"
#include "settings/setting_store.h"
#include "shell/language.h"
#include "shell/log.h"
#include "shell/paths.h"

namespace {

// The log is searched for this exact text, so it must not occur there by chance.
const char kPassword[] = "s3cret+/=pw";
// This is the reply the devservice gives to an accepted sign-in. It begins "yes|" and is compared
// byte for byte with the client's replyText and with what the refresh posts.
const char kAccepted[] =
    "yes|srvtype,vip|expiration,2027-06-30 23:59:59|srvid,1042_"
    "area,jp|nasname,东京1|IP,10.20.30.40|info,PPTP 1723, OVPN-UDP 1194|allow,1|onlineusers,12|"
    "maxusers,200|connecttype,PPTP=1723#OVPN-UDP=1194#;"
    "area,us|nasname,LA-2|IP,10.20.30.41|info,L2TP,1701|allow,0|onlineusers,3|maxusers,100|"
    "connecttype,L2TP=1701#";

// Records one notification: its event, the client's state at that moment, and its text.
struct Heard {
  int event, state;
  std::string text;
};

class Recorder : public StateObserver {
 public:
  void Update(StateSubject* s) override {
    // Casting the subject is valid here because only LoginClient objects are attached to a
    // Recorder.
    heard.push_back({s->event, static_cast<LoginClient*>(s)->state, s->text});
  }
  std::vector<Heard> heard;
};

class SignIn : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without the devservice there is nothing to sign in to, so the test is skipped, or failed
    // when running in CI.
    if (Live().port == 0) VOLAN_SKIP_OR_FAIL_IN_CI() << "no devservice: " << Live().whyNot;
    Settings().SetUsername("alice");
    Settings().SetPassword(kPassword);
    // Resetting the endpoints keeps one test's signInUrl or URL lists from reaching the next.
    // RefusalStopsAtOnce relies on the default sign-in URL.
    ServiceEndpoints() = Endpoints{};
    // The value "old" shows whether a sign-in wrote a URL back. MissingUrlsAreLoggedFailures
    // expects it untouched.
    ASSERT_TRUE(platform::IniWriteString(VersionIni(), "URL", "loginURL", std::string("old")));
  }
  static std::string Url(const std::string& path) { return LiveHost() + path; }
  // The sign-in body the window would make now.
  static std::string Body() { return *SignInBody(SignInKind::SignIn, CurrentAccountFields()); }
  // A path of its own per test run, so that hit counts start at zero.
  std::string Fresh(const std::string& name) {
    static int n = 0;
    // Example: with seed_ 7, the first call Fresh("ok") gives "/ok1-7/login.php".
    return "/" + name + std::to_string(++n) + "-" + std::to_string(seed_) + "/login.php";
  }
  static std::string VersionIni() { return ConfigDir() + "version.ini"; }
  static std::string StoredLoginUrl() {
    // "none" comes back when the key is absent, which differs from every value a test writes.
    return platform::IniReadString(VersionIni(), "URL", "loginURL", "none", 2048);
  }
  void SetLocal(const std::string& urls) {
    // Both forms are set because a successful attempt writes the stored form back to version.ini,
    // and the tests compare against it.
    ServiceEndpoints().localLoginUrl = urls;
    ServiceEndpoints().localLoginUrlStored = EncodeUrlValue(urls);
  }
  void SetRemote(const std::string& urls) {
    ServiceEndpoints().remoteLoginUrl = urls;
    ServiceEndpoints().remoteLoginUrlStored = EncodeUrlValue(urls);
  }
  TestProgramDir dir;
  int seed_ = ::testing::UnitTest::GetInstance()->random_seed() + static_cast<int>(time(nullptr));
};

TEST_F(SignIn, AcceptedReplyNotifiesAndWritesTheUrlBack) {
  const std::string url = Url(Fresh("ok"));
  SetLocal(url);
  LoginClient client;
  Recorder rec;
  client.Attach(&rec);
  client.RunLogin(MakeSignInRequest());
  // Result 3 means accepted. Every failure and refusal below ends with 2.
  EXPECT_EQ(client.result, 3);
  EXPECT_EQ(client.replyText, kAccepted);
  EXPECT_EQ(client.serverMessage, "");
  EXPECT_EQ(client.loginUrlList, url);
  EXPECT_EQ(ServiceEndpoints().signInUrl, url);
  // Exactly two notifications arrive: the progress one before sending, then the outcome.
  ASSERT_EQ(rec.heard.size(), 2u);
  EXPECT_EQ(rec.heard[0].event, EV_LOGIN_PROGRESS);
  EXPECT_EQ(rec.heard[0].state, STATE_CONNECTING);
  EXPECT_EQ(rec.heard[0].text, GetLangText("str_loging"));
  EXPECT_EQ(rec.heard[1].event, EV_LOGIN_OK);
  EXPECT_EQ(rec.heard[1].state, STATE_CONNECTED);
  EXPECT_EQ(rec.heard[1].text, "");
  EXPECT_EQ(StoredLoginUrl(), ServiceEndpoints().localLoginUrlStored);
  // Nothing secret reaches the log: not the password, not the request.
  const std::string log = dir.Log();
  // Each attempt logs the URL line followed by its dwRet line. An accepted one shows dwRet:0.
  EXPECT_NE(log.find("登录服务器 " + url + "\ndwRet:0\n"), std::string::npos) << log;
  EXPECT_EQ(log.find(kPassword), std::string::npos);
  EXPECT_EQ(log.find("m=windows"), std::string::npos);
}

TEST_F(SignIn, SecondUrlAcceptsAfterTheFirstFailsInTransport) {
  // A closed local port makes the first attempt fail in transport rather than with a reply.
  const std::string dead = "127.0.0.1:" + std::to_string(ClosedPort()) + "/login.php";
  const std::string good = Url(Fresh("second"));
  SetLocal(dead + ";" + good);
  LoginClient client;
  client.CheckLoginUrls(Body());
  EXPECT_EQ(client.result, 3);
  EXPECT_EQ(ServiceEndpoints().signInUrl, good);
  EXPECT_NE(dir.Log().find("登录服务器 " + dead + "\n发送http请求失败\n"), std::string::npos);
  // After the failure line and dwRet:1007, the client moves on to the next URL in the same list.
  EXPECT_NE(dir.Log().find("dwRet:1007\n登录服务器 " + good + "\ndwRet:0\n"), std::string::npos);
}

TEST_F(SignIn, RefusalStopsAtOnceWithTheServiceMessage) {
  struct Case {
    const char* name;
    const char* user;
    const char* password;
    const char* message;
  } cases[] = {
      {"account refused", "bob", "pw", "账号已过期"},
      {"wrong password", "alice", "nope", "用户名或密码错误"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings().SetUsername(c.user);
    Settings().SetPassword(c.password);
    const std::string first = Fresh("refuse"), second = Fresh("never");
    SetLocal(Url(first) + ";" + Url(second));
    LoginClient client;
    Recorder rec;
    client.Attach(&rec);
    client.RunLogin(MakeSignInRequest());
    // A reply beginning "no|" ends the attempt with result 2 and the service's text. Zero hits on
    // the second URL show the list was not continued.
    EXPECT_EQ(client.result, 2);
    EXPECT_EQ(client.serverMessage, c.message);
    EXPECT_EQ(client.replyText, std::string("no|") + c.message);
    EXPECT_EQ(HitCount(second), 0);
    ASSERT_EQ(rec.heard.size(), 2u);
    EXPECT_EQ(rec.heard[1].event, EV_LOGIN_FAILED);
    EXPECT_EQ(rec.heard[1].state, STATE_FAILED);
    EXPECT_EQ(rec.heard[1].text, c.message);
    // A failed attempt keeps the signing-in URL it had.
    EXPECT_EQ(ServiceEndpoints().signInUrl, "127.0.0.10/login.php");
  }
}

TEST_F(SignIn, RepliesWithoutBarFromEveryUrlFailWithoutMessage) {
  // Three replies without a bar: plain text, a 500 status and an empty body. Each one moves the
  // client on to the next URL.
  SetLocal(Url("/_x/text/hello/1") + ";" + Url("/_x/status/500/2") + ";" + Url("/_x/bytes/0/3"));
  LoginClient client;
  // A preset message shows that a failed check clears serverMessage rather than keeping an old
  // one.
  client.serverMessage = "stale";
  EXPECT_NE(client.TryLoginUrls(ServiceEndpoints().localLoginUrl, Body()), 0);
  client.CheckLoginUrls(Body());
  EXPECT_EQ(client.result, 2);
  EXPECT_EQ(client.serverMessage, "");
  EXPECT_EQ(client.replyText, "");
}

TEST_F(SignIn, TryReturnsTheLastTransportResult) {
  const std::string dead = "127.0.0.1:" + std::to_string(ClosedPort()) + "/login.php";
  LoginClient client;
  // The result is that of the last URL tried. A closed port gives 1007, a reply without a bar
  // gives 1, and one 1100-character URL gives 1010.
  EXPECT_EQ(client.TryLoginUrls(Url("/_x/text/hello/1") + ";" + dead, Body()), 1007);
  EXPECT_EQ(client.TryLoginUrls(dead + ";" + Url("/_x/text/hello/1"), Body()), 1);
  EXPECT_EQ(client.TryLoginUrls(std::string(1100, 'h'), Body()), 1010);
}

TEST_F(SignIn, RemoteAndLocalChoice) {
  // Equal lists: tried once.
  {
    // The wrong password makes the first attempt fail, so a second attempt on the same list would
    // show up as a second hit.
    Settings().SetPassword("nope");
    const std::string same = Fresh("same");
    SetLocal(Url(same));
    SetRemote(Url(same));
    LoginClient client;
    client.CheckLoginUrls(Body());
    EXPECT_EQ(client.result, 2);
    EXPECT_EQ(HitCount(same), 1);
    Settings().SetPassword(kPassword);
  }
  // Remote accepts: local never tried, the remote's stored form written back.
  {
    const std::string remote = Fresh("remote"), local = Fresh("local");
    SetRemote(Url(remote));
    SetLocal(Url(local));
    LoginClient client;
    client.CheckLoginUrls(Body());
    EXPECT_EQ(client.result, 3);
    EXPECT_EQ(HitCount(local), 0);
    EXPECT_EQ(ServiceEndpoints().signInUrl, Url(remote));
    EXPECT_EQ(StoredLoginUrl(), ServiceEndpoints().remoteLoginUrlStored);
  }
  // Remote does not answer: local accepts and its stored form is written.
  {
    const std::string local = Fresh("local");
    // The remote list fails in transport here, so the local list is tried next and its stored form
    // is written.
    SetRemote("127.0.0.1:" + std::to_string(ClosedPort()) + "/login.php");
    SetLocal(Url(local));
    LoginClient client;
    client.CheckLoginUrls(Body());
    EXPECT_EQ(client.result, 3);
    EXPECT_EQ(StoredLoginUrl(), ServiceEndpoints().localLoginUrlStored);
  }
  // Both fail: the remote's value is the one kept.
  {
    SetRemote(Url("/_x/text/x/r"));
    SetLocal(Url("/_x/text/x/l"));
    LoginClient client;
    client.CheckLoginUrls(Body());
    EXPECT_EQ(client.result, 2);
    // When both lists fail, the remote's stored form is still written back, unlike the
    // missing-list cases below where nothing is written.
    EXPECT_EQ(StoredLoginUrl(), ServiceEndpoints().remoteLoginUrlStored);
  }
}

TEST_F(SignIn, MissingUrlsAreLoggedFailures) {
  struct Case {
    const char* name;
    std::string remote, local;
    const char* line;
  } cases[] = {
      {"none at all", "", "", "无法获取任何loginUrl信息\n"},
      {"remote fails, no local", Url("/_x/text/x/r"), "", "无法获取本地LoginUrl信息\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetLog();
    SetRemote(c.remote);
    SetLocal(c.local);
    LoginClient client;
    Recorder rec;
    client.Attach(&rec);
    client.RunLogin(MakeSignInRequest());
    EXPECT_EQ(client.result, 2);
    EXPECT_NE(dir.Log().find(c.line), std::string::npos) << dir.Log();
    ASSERT_EQ(rec.heard.size(), 2u);
    EXPECT_EQ(rec.heard[1].event, EV_LOGIN_FAILED);
    EXPECT_EQ(rec.heard[1].text, "");
    EXPECT_EQ(StoredLoginUrl(), "old");  // nothing written back
  }
}

TEST_F(SignIn, RefreshHandsOnlyAcceptedRepliesToTheMainWindow) {
  int posted = 0;
  // The callback counts deliveries and accepts each one. Take then hands out the delivered reply
  // once.
  NodesReadyTarget target([&] { return ++posted, true; });
  SetNodesReadyTarget(&target);
  ServiceEndpoints().signInUrl = Url(Fresh("refresh"));
  Relogin(*MakeRefreshRequest());
  EXPECT_EQ(posted, 1);
  EXPECT_EQ(target.Take(), std::optional<std::string>(kAccepted));
  EXPECT_EQ(target.Take(), std::nullopt);
  // A refused password and a closed port both end a refresh without any delivery.
  Settings().SetPassword("nope");
  Relogin(*MakeRefreshRequest());
  ServiceEndpoints().signInUrl = "127.0.0.1:" + std::to_string(ClosedPort()) + "/login.php";
  Relogin(*MakeRefreshRequest());
  EXPECT_EQ(posted, 1);
  EXPECT_EQ(target.Take(), std::nullopt);
  SetNodesReadyTarget(nullptr);
  // Pins the number of the nodes-ready message.
  EXPECT_EQ(WM_NODES_READY, 1026u);
}

// The settings window may change the account while a request is under
// way: the worker sends what the window made, and never reads the store.
TEST_F(SignIn, WorkersSendTheRequestTheWindowMade) {
  SetLocal(Url(Fresh("made")));
  ServiceEndpoints().signInUrl = Url(Fresh("made"));
  // Both requests are made before the store and signInUrl change. The changed URL points at a
  // closed port, so a success shows the request carried its own URL and body.
  const SignInRequest signIn = MakeSignInRequest();
  const std::optional<RefreshRequest> refresh = MakeRefreshRequest();
  ASSERT_TRUE(refresh.has_value());
  Settings().SetUsername("bob");
  Settings().SetPassword("nope");
  ServiceEndpoints().signInUrl = "127.0.0.1:" + std::to_string(ClosedPort()) + "/login.php";

  LoginClient client;
  client.RunLogin(signIn);
  EXPECT_EQ(client.result, 3);
  int posted = 0;
  NodesReadyTarget target([&] { return ++posted, true; });
  SetNodesReadyTarget(&target);
  Relogin(*refresh);
  SetNodesReadyTarget(nullptr);
  EXPECT_EQ(posted, 1);
  EXPECT_EQ(target.Take(), std::optional<std::string>(kAccepted));
}

// A name GBK cannot write is refused before any traffic, with a text the
// window can show; the refresh and the page token are not made either.
TEST_F(SignIn, AccountTextWithoutGbkFormIsRefused) {
  const std::string url = Fresh("hangul");
  SetLocal(Url(url));
  Settings().SetUsername("\xEA\xB9\x80" "alice");
  LoginClient client;
  Recorder rec;
  client.Attach(&rec);
  client.RunLogin(MakeSignInRequest());
  EXPECT_EQ(client.result, 2);
  // Zero hits on the URL show that the refusal happens before any request is sent.
  EXPECT_EQ(HitCount(url), 0);
  ASSERT_EQ(rec.heard.size(), 2u);
  EXPECT_EQ(rec.heard[1].event, EV_LOGIN_FAILED);
  EXPECT_EQ(rec.heard[1].text, GetLangText("illegal_username_pwd"));
  EXPECT_EQ(client.serverMessage, GetLangText("illegal_username_pwd"));
  EXPECT_NE(dir.Log().find("登录请求含有GBK无法表示的字符,未发送\n"), std::string::npos);
  EXPECT_FALSE(MakeRefreshRequest().has_value());
  EXPECT_FALSE(AccountToken().has_value());
}

TEST_F(SignIn, OverHttpsWithTheTestAuthority) {
  // The HTTPS test runs only when the devservice has a TLS port and a CA file that this system
  // lets the client trust.
  if (Live().tlsPort == 0 || Live().caFile.empty() || !platform::UseCaBundleFile(Live().caFile)) {
    GTEST_SKIP() << "the test CA cannot be trusted on this system";
  }
  const std::string url = "https://localhost:" + std::to_string(Live().tlsPort) + "/login.php";
  SetLocal(url);
  LoginClient client;
  client.CheckLoginUrls(Body());
  (void)platform::UseCaBundleFile("");  // Windows: no bundle
  EXPECT_EQ(client.result, 3);
  EXPECT_EQ(client.replyText, kAccepted);
  EXPECT_EQ(ServiceEndpoints().signInUrl, url);
}

}  // namespace
