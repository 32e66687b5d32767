// The devservice itself, spoken to byte by byte: it serves nothing outside
// its folder, reads the sign-in request exactly as the service does (line
// layout of the Base64 text, field order, version, locale, source, agent,
// content type, time stamp, GBK text) and refuses anything else with 400,
// and records what it received. The request bodies are made here by hand.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "service.h"

namespace {

namespace fs = std::filesystem;

// status stays 0 when no connection is made or the answer does not start with HTTP/1.1; body holds
// everything after the header block.
struct Reply {
  int status = 0;
  std::string body;
};

// One raw exchange on a fresh connection; the service closes after it.
Reply Exchange(int port, const std::string& request) {
  Reply r;
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A failed connect returns status 0, so the caller's status check fails instead of the test
  // hanging.
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return r;
  }
  size_t off = 0;
  while (off < request.size()) {
    // MSG_NOSIGNAL keeps a peer that already closed from raising SIGPIPE; the loop resends what a
    // partial send left over.
    ssize_t n = send(fd, request.data() + off, request.size() - off, MSG_NOSIGNAL);
    if (n <= 0) break;
    off += static_cast<size_t>(n);
  }
  std::string all;
  char buf[4096];
  // Reads until the service closes the connection, which the Connection: close header in every
  // request asks for.
  for (;;) {
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    all.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  // The status is the number after "HTTP/1.1 ": for "HTTP/1.1 400 Bad Request", atoi at offset 9
  // gives 400.
  if (all.rfind("HTTP/1.1 ", 0) == 0) r.status = std::atoi(all.c_str() + 9);
  size_t head = all.find("\r\n\r\n");
  // Skips the blank line ending the headers; without one the body stays empty.
  if (head != std::string::npos) r.body = all.substr(head + 4);
  return r;
}

Reply Get(int port, const std::string& target) {
  // Only the target varies, so a path test sends no body and no client headers.
  return Exchange(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

// Base64 with CR LF after every 76 characters, also after the last full
// line, but never after the padded group.
std::string Base64Lines(const std::string& bytes) {
  // EVP_EncodeBlock writes 4 characters per 3 input bytes, rounded up, plus a closing NUL, hence
  // the +1: 5 bytes need 8 + 1; n counts without the NUL.
  std::string flat(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(flat.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<int>(bytes.size()));
  flat.resize(static_cast<size_t>(n));
  std::string out;
  // 57 bytes make exactly 76 characters, so 114 bytes give two full lines, each followed by CR LF;
  // a shorter last line, or one ending in padding, gets none.
  for (size_t i = 0; i < flat.size(); i += 76) {
    std::string line = flat.substr(i, 76);
    out += line;
    if (line.size() == 76 && line.back() != '=') out += "\r\n";
  }
  return out;
}

// The service's key "corvine_k", reversed, between the first characters;
// then every "=" as "LGLGL".
std::string Scramble(const std::string& b64) {
  const std::string key = "k_enivroc";
  std::string mixed;
  // Interleaves one Base64 character with one key character for the first min(9, size) positions:
  // "QUJD" becomes "QkU_JeDn", then the rest of the Base64 follows unchanged.
  size_t k = std::min(key.size(), b64.size());
  for (size_t i = 0; i < k; ++i) {
    mixed += b64[i];
    mixed += key[i];
  }
  mixed += b64.substr(k);
  std::string out;
  // Padding inside the interleaved prefix is replaced too, since the loop runs over the mixed
  // text.
  for (char c : mixed) out += c == '=' ? std::string("LGLGL") : std::string(1, c);
  return out;
}

// The form prefix is fixed, and the scrambled Base64 follows p= as it is, with no URL encoding of
// "+" or "/".
std::string Body(const std::string& text) { return "m=windows&a=login&p=" + Scramble(Base64Lines(text)); }

// Seconds since the epoch, the time stamp the service expects as the query; the cases below show
// that a stale or future one is refused.
std::string Now() {
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count());
}

// The defaults form a request the service accepts, so each case changes just one field.
struct Post {
  std::string body;
  // Evaluated when each Post is built, so every request carries a fresh stamp.
  std::string target = "/login.php?" + Now();
  std::string agent = "VolanClient";
  std::string type = "application/x-www-form-urlencoded";
  std::string version = "HTTP/1.1";
};

// An empty agent or type drops the header altogether, as the no content type case needs;
// Content-Length is the body's byte count.
std::string Wire(const Post& p) {
  std::string req = "POST " + p.target + " " + p.version + "\r\nHost: 127.0.0.1\r\n";
  if (!p.agent.empty()) req += "User-Agent: " + p.agent + "\r\n";
  if (!p.type.empty()) req += "Content-Type: " + p.type + "\r\n";
  req += "Content-Length: " + std::to_string(p.body.size()) + "\r\nConnection: close\r\n\r\n";
  return req + p.body;
}

// alice's sign-in text, in GBK where it matters.
std::string SignIn(const std::string& name, const std::string& password,
                   const std::string& tail = ";version=2.0.4.0706;locale=chs;source=web") {
  // Fields come in the order username, password, then the tail; the default tail's version, locale
  // and source are values the service accepts.
  return "username=" + name + ";password=" + password + tail;
}

class DevServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pid and gtest's random seed keep concurrent runs apart; remove_all then clears anything
    // an earlier run left.
    base_ = fs::temp_directory_path() /
            ("volan-h2-devservice-" + std::to_string(getpid()) + "-" +
             std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::remove_all(base_);
    fs::create_directories(base_ / "www" / "sub");
    fs::create_directories(base_ / "outside");
    std::ofstream(base_ / "www" / "version.ini") << "[URL]\n";
    std::ofstream(base_ / "outside" / "secret.txt") << "SECRET";
    // out and sub/s.txt are links leading outside www that must be refused; inner.ini links to a
    // file inside and must be served.
    fs::create_directory_symlink(base_ / "outside", base_ / "www" / "out");
    fs::create_symlink(base_ / "outside" / "secret.txt", base_ / "www" / "sub" / "s.txt");
    fs::create_symlink(base_ / "www" / "version.ini", base_ / "www" / "inner.ini");
    // Accounts in UTF-8; the requests come in GBK.
    std::ofstream(base_ / "accounts.json")
        << R"({"accounts": [)"
           R"({"username": "alice", "password": "s3cret+/=pw", "srvtype": "vip",)"
           R"( "expiration": "2027-06-30 23:59:59", "srvid": "1042"},)"
           R"({"username": "carol", "password": "a;b=c;version=x", "srvtype": "free",)"
           R"( "expiration": "2027-01-01 00:00:00", "srvid": "5"},)"
           "{\"username\": \"\xE5\xBC\xA0\xE4\xB8\x89\", \"password\": \"\xE5\xAF\x86\xE7\xA0\x81"
           "1\", \"srvtype\": \"vip\", \"expiration\": \"2028-01-01 00:00:00\", \"srvid\": \"9\"}"
           R"(], "nodes": [],)"
           R"j( "raw_replies": {"/raw/odd": "yes|srvtype,vip_nasname,a\r\n\"b|IP,1.2.3.4;$(id)"}})j";
    // The accounts cover a password with + / =, a password with ";" and "=" plus a field name, and
    // a third whose name and password are stored in UTF-8 but sent in GBK.
    devservice::Options opt;
    opt.root = (base_ / "www").string();
    opt.dataFile = (base_ / "accounts.json").string();
    port_ = service_.Start(opt);
  }
  void TearDown() override {
    // The service stops before the folder it serves is removed.
    service_.Stop();
    fs::remove_all(base_);
  }
  fs::path base_;
  devservice::DevService service_;
  int port_ = 0;
};

TEST_F(DevServiceTest, ServesNothingOutsideItsFolder) {
  EXPECT_EQ(Get(port_, "/version.ini").body, "[URL]\n");
  // A link is judged by where it ends up, not by its own path.
  EXPECT_EQ(Get(port_, "/inner.ini").body, "[URL]\n");  // a link that stays inside
  // Each path tries to leave www: doubled slashes, dot-dot segments, dots and slashes
  // percent-encoded in either case, and links leading outside.
  const char* escapes[] = {
      "//etc/passwd",           "///etc/passwd",          "/../../../../../etc/passwd",
      "/sub/../../outside/secret.txt", "/%2e%2e/%2e%2e/%2e%2e/%2e%2e/etc/passwd",
      "/%2E%2E%2F%2E%2E%2F%2E%2E%2F%2E%2E%2Fetc%2Fpasswd", "/%2fetc%2fpasswd",
      "/out/secret.txt",        "/sub/s.txt",             "/sub/..%2f..%2foutside/secret.txt",
  };
  for (const char* path : escapes) {
    SCOPED_TRACE(path);
    Reply r = Get(port_, path);
    // Either refusal status is accepted; the body checks catch a leak of the system password
    // file's root line or of the outside file.
    EXPECT_TRUE(r.status == 403 || r.status == 404) << r.status;
    EXPECT_EQ(r.body.find("root:"), std::string::npos);
    EXPECT_EQ(r.body.find("SECRET"), std::string::npos);
  }
}

struct SignInCase {
  const char* name;
  Post post;
  int status;
  // Matched as a prefix, so an empty reply accepts any body.
  std::string reply;  // its start
};

TEST_F(DevServiceTest, ReadsTheSignInRequestStrictly) {
  const std::string alice = SignIn("alice", "s3cret+/=pw");
  // Long enough for two full lines of Base64 (and a third, short one).
  const std::string longSource = SignIn("alice", "s3cret+/=pw",
                                        ";version=2.0.4.0706;locale=eng;source=" +
                                            std::string(120, 's'));
  // Exactly 57 * 2 bytes: two full lines, the last one ends in CR LF too.
  std::string exact = SignIn("alice", "s3cret+/=pw", ";version=2.0.4.0706;locale=cht;source=");
  // Pads to 114 bytes, which split evenly into 3-byte groups, so there is no padding and both
  // 76-character lines end in CR LF.
  exact += std::string(114 - exact.size(), 'x');
  std::string noBreaks = Body(longSource);
  // Removing every CR and LF keeps the content but loses the required line layout.
  noBreaks.erase(std::remove(noBreaks.begin(), noBreaks.end(), '\r'), noBreaks.end());
  noBreaks.erase(std::remove(noBreaks.begin(), noBreaks.end(), '\n'), noBreaks.end());
  std::string movedBreak = Body(longSource);
  size_t br = movedBreak.find("\r\n");
  // Moves the first CR LF four characters, one Base64 group, earlier: same content, wrong line
  // lengths.
  movedBreak.erase(br, 2);
  movedBreak.insert(br - 4, "\r\n");
  std::string exactWithoutLastBreak = Body(exact);
  // Drops the CR LF that must follow the last full line.
  exactWithoutLastBreak.resize(exactWithoutLastBreak.size() - 2);
  // Copies a valid Post, applies one change and returns it, so each case differs from an accepted
  // request in a single field.
  auto with = [](Post p, auto change) {
    change(p);
    return p;
  };
  // The trailing _ ends the account part; the node list after it is empty because the data has no
  // nodes.
  const std::string yesAlice = "yes|srvtype,vip|expiration,2027-06-30 23:59:59|srvid,1042_";
  const SignInCase cases[] = {
      {"sign-in", {Body(alice)}, 200, yesAlice},
      {"refresh", {Body("username=alice;password=s3cret+/=pw;loginLog=0;locale=eng")}, 200,
       yesAlice},
      {"password holding ;", {Body(SignIn("carol", "a;b=c;version=x"))}, 200, "yes|srvtype,free"},
      {"GBK name and password", {Body(SignIn("\xD5\xC5\xC8\xFD", "\xC3\xDC\xC2\xEB" "1"))}, 200,
       "yes|srvtype,vip|expiration,2028"},
      {"the same name in UTF-8 is not GBK",
       {Body(SignIn("\xE5\xBC\xA0\xE4\xB8\x89", "\xE5\xAF\x86\xE7\xA0\x81" "1"))}, 200, "no|"},
      {"wrong password", {Body(SignIn("alice", "nope"))}, 200, "no|"},
      {"lines of 76", {Body(longSource)}, 200, yesAlice},
      {"last full line ends in CR LF", {Body(exact)}, 200, yesAlice},
      {"no line breaks", {noBreaks}, 400, ""},
      {"line break one group early", {movedBreak}, 400, ""},
      {"missing last line break", {exactWithoutLastBreak}, 400, ""},
      {"line break after the end", {Body(alice) + "\r\n"}, 400, ""},
      {"other version", {Body(SignIn("alice", "s3cret+/=pw",
                                      ";version=2.0.4.0705;locale=chs;source=web"))},
       400, ""},
      {"no version", {Body(SignIn("alice", "s3cret+/=pw", ";locale=chs;source=web"))}, 400, ""},
      {"fields out of order",
       {Body("password=s3cret+/=pw;username=alice;version=2.0.4.0706;locale=chs;source=web")}, 400,
       ""},
      {"unknown locale", {Body(SignIn("alice", "s3cret+/=pw",
                                       ";version=2.0.4.0706;locale=de;source=web"))},
       400, ""},
      {"no source", {Body(SignIn("alice", "s3cret+/=pw", ";version=2.0.4.0706;locale=chs"))}, 400,
       ""},
      {"not GBK", {Body(SignIn("alice\x81\x20", "s3cret+/=pw"))}, 400, ""},
      {"not Base64", {"m=windows&a=login&p=garbage"}, 400, ""},
      {"other prefix", {"m=mac&a=login&p=" + Body(alice).substr(20)}, 400, ""},
      {"other agent", with(Post{Body(alice)}, [](Post& p) { p.agent = "curl/8"; }), 400, ""},
      {"no content type", with(Post{Body(alice)}, [](Post& p) { p.type = ""; }), 400, ""},
      {"other content type", with(Post{Body(alice)}, [](Post& p) { p.type = "text/plain"; }), 400,
       ""},
      {"HTTP/1.0", with(Post{Body(alice)}, [](Post& p) { p.version = "HTTP/1.0"; }), 400, ""},
      {"no time stamp", with(Post{Body(alice)}, [](Post& p) { p.target = "/login.php"; }), 400,
       ""},
      {"stale time stamp",
       with(Post{Body(alice)}, [](Post& p) { p.target = "/login.php?1000000000"; }), 400, ""},
      {"future time stamp", with(Post{Body(alice)},
                                 [](Post& p) { p.target = "/login.php?99999999999"; }),
       400, ""},
  };
  for (const SignInCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh connection, since the service closes after one exchange.
    Reply r = Exchange(port_, Wire(c.post));
    EXPECT_EQ(r.status, c.status) << r.body;
    // rfind at position 0 is a starts-with test.
    EXPECT_EQ(r.body.rfind(c.reply, 0), 0u) << r.body;
  }
}

TEST_F(DevServiceTest, AnswersARawReplyByteForByteOnlyToAReadableSignIn) {
  const std::string raw = "yes|srvtype,vip_nasname,a\r\n\"b|IP,1.2.3.4;$(id)";
  Post p{Body(SignIn("alice", "s3cret+/=pw"))};
  // The raw reply is chosen by the target path /raw/odd, which still takes the usual time stamp.
  p.target = "/raw/odd?" + Now();
  Reply r = Exchange(port_, Wire(p));
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, raw);
  // Behind a stall too.
  p.target = "/_x/stall/10/raw/odd?" + Now();
  // The same bytes must come through the stall prefix.
  EXPECT_EQ(Exchange(port_, Wire(p)).body, raw);
  // The request is still read strictly; a wrong password gets the usual no.
  p.target = "/raw/odd?" + Now();
  p.agent = "curl/8";
  // A wrong agent is still refused with 400, even on a raw path.
  EXPECT_EQ(Exchange(port_, Wire(p)).status, 400);
  Post wrong{Body(SignIn("alice", "nope"))};
  wrong.target = "/raw/odd?" + Now();
  // A wrong password gets the normal refusal instead of the raw text.
  EXPECT_EQ(Exchange(port_, Wire(wrong)).body.rfind("no|", 0), 0u);
  // A plain GET gets 404, since the raw text is not a file under the served folder.
  EXPECT_EQ(Get(port_, "/raw/odd").status, 404);
}

TEST_F(DevServiceTest, RecordsWhatItReceived) {
  Post p{Body(SignIn("\xD5\xC5\xC8\xFD", "\xC3\xDC\xC2\xEB" "1"))};
  // Distinct paths /a and /b keep the two recordings apart; /_seen/ plus a path returns what was
  // recorded for that path.
  p.target = "/a/login.php?" + Now();
  ASSERT_EQ(Exchange(port_, Wire(p)).status, 200);
  Reply seen = Get(port_, "/_seen/a/login.php");
  ASSERT_EQ(seen.status, 200);
  for (const std::string& line : {
           std::string("method POST\n"), "target " + p.target + "\n", std::string("version HTTP/1.1\n"),
           std::string("header User-Agent: VolanClient\n"),
           std::string("header Content-Type: application/x-www-form-urlencoded\n"),
           // Fields in the order received, in UTF-8.
           std::string("field username=\xE5\xBC\xA0\xE4\xB8\x89\nfield password=\xE5\xAF\x86\xE7\xA0\x81"
                       "1\nfield version=2.0.4.0706\nfield locale=chs\nfield source=web\n"),
           std::string("status 200\n")}) {
    EXPECT_NE(seen.body.find(line), std::string::npos) << line << "\nin:\n" << seen.body;
  }
  // A refused request is recorded too, with its status.
  p.agent = "other";
  p.target = "/b/login.php?" + Now();
  ASSERT_EQ(Exchange(port_, Wire(p)).status, 400);
  seen = Get(port_, "/_seen/b/login.php");
  EXPECT_NE(seen.body.find("status 400\n"), std::string::npos) << seen.body;
  // A path that was never requested has no record and gives 404.
  EXPECT_EQ(Get(port_, "/_seen/never/asked").status, 404);
}

}  // namespace
