// The devservice's web site: version files rendered for the port it runs
// on (read back with the client's decoder), the pages behind the [URL]
// keys, the notices and the account pages, each refusing what the client
// would not ask for; and templates that cannot be rendered stop the start.
#include <httplib.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "account/endpoints.h"
#include "account/sign_in_request.h"
#include "service.h"
#include "site.h"
#include "update_tree.h"

namespace {

namespace fs = std::filesystem;

// Lowercase hex SHA-256 through OpenSSL's one-shot EVP_Digest; n receives the digest length, 32
// for SHA-256, so the result has 64 characters.
std::string Sha256Hex(const std::string& bytes) {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(bytes.data(), bytes.size(), d, &n, EVP_sha256(), nullptr);
  std::string out;
  for (unsigned int i = 0; i < n; ++i) {
    static const char kHex[] = "0123456789abcdef";
    // High nibble first: the byte 0xa5 becomes "a5".
    out += kHex[d[i] >> 4];
    out += kHex[d[i] & 15];
  }
  return out;
}

// The value of `key` in the section of an INI text, "" when absent.
std::string IniValue(const std::string& text, const std::string& section, const std::string& key) {
  // Only the first header with this name is searched.
  const size_t at = text.find("[" + section + "]");
  if (at == std::string::npos) return "";
  // The section ends at the next line starting with "[", or at the end of the text.
  const size_t end = text.find("\n[", at + 1);
  const std::string body = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
  // The leading newline anchors the key to a line start, so the key "site" cannot match "mysite=".
  const size_t line = body.find("\n" + key + "=");
  if (line == std::string::npos) return "";
  // Skips the newline, the key and the "=": for key "site" found at 10, the value starts at 16.
  const size_t from = line + key.size() + 2;
  // On a last line with no line break find_first_of gives npos, and npos minus from still makes
  // substr take the rest.
  return body.substr(from, body.find_first_of("\r\n", from) - from);
}

// Starts a devservice on the repository's site folder before each test; port_ is whatever port
// Start reports.
class SiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    devservice::Options opt;
    opt.site = std::string(VOLAN_SOURCE_DIR) + "/tools/devservice/site";
    port_ = service_.Start(opt);
  }
  // A fresh client per request; the result is empty when the connection fails, so callers check it
  // before reading status or body.
  httplib::Result Get(const std::string& target) {
    httplib::Client client("127.0.0.1", port_);
    return client.Get(target);
  }
  // Every URL the site renders must start with this base, which is only known once the service has
  // its port.
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  devservice::DevService service_;
  int port_ = 0;
};

TEST_F(SiteTest, VersionFilesNameTheServiceItselfInStoredForm) {
  const struct {
    const char* file;
    const char* versionPath;
    bool download;
  } files[] = {
      {"noupdate.ini", "/site/version/noupdate.ini", true},
      {"update.ini", "/site/version/update.ini", true},
      {"broken.ini", "/site/version/broken.ini", false},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.file);
    auto r = Get(std::string("/site/version/") + f.file);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200);
    const std::string& ini = r->body;
    // No unrendered {{ marker may survive in a served file.
    EXPECT_EQ(ini.find("{{"), std::string::npos);
    // URL values are stored encoded, and DecodeUrlValue is the client's decoder, so this checks
    // what the client would actually read.
    EXPECT_EQ(DecodeUrlValue(IniValue(ini, "URL", "versionURL")), Base() + f.versionPath);
    EXPECT_EQ(DecodeUrlValue(IniValue(ini, "URL", "loginURL")), Base() + "/login.php");
    EXPECT_EQ(DecodeUrlValue(IniValue(ini, "URL", "site")), Base());
    // broken.ini carries no downloadURL at all; the other two do.
    EXPECT_EQ(IniValue(ini, "URL", "downloadURL").empty(), !f.download);
    // What the client gets from them is served here.
    if (f.download) {
      EXPECT_EQ(DecodeUrlValue(IniValue(ini, "URL", "downloadURL")), Base() + "/_update/files");
      for (const char* key : {"myURL", "payURL", "creditURL", "navURL", "helpURL"}) {
        const std::string url = DecodeUrlValue(IniValue(ini, "URL", key));
        // rfind at position 0 is a starts-with test: every page must point back at this service.
        ASSERT_EQ(url.rfind(Base(), 0), 0u) << key;
        // The three account pages need the client's encoded Token sign-in for carol appended as
        // &p=; nav and help take no parameter.
        const bool token = std::string(key) == "myURL" || std::string(key) == "payURL" ||
                           std::string(key) == "creditURL";
        const std::string asked =
            url.substr(Base().size()) +
            (token ? "&p=" + *EncodeRequestText(SignInText(SignInKind::Token, "carol", "carol2026", "", "")) : "");
        auto page = Get(asked);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 200) << key << ": " << page->body;
      }
    }
  }
  // Matching and differing client versions; digests of the update tree's files.
  auto none = Get("/site/version/noupdate.ini");
  // The unchanged file lists 2.0.4.0706, the version the sign-in requests in the service tests
  // carry, and shows the spring notice.
  EXPECT_EQ(IniValue(none->body, "FILES", "volan.exe"), "2.0.4.0706");
  EXPECT_EQ(IniValue(none->body, "NOTIFY", "display"), "1");
  EXPECT_EQ(IniValue(none->body, "NOTIFY", "key"), "spring");
  auto update = Get("/site/version/update.ini");
  // update.ini lists a different volan.exe version, which is the case that makes a client update.
  EXPECT_EQ(IniValue(update->body, "FILES", "volan.exe"), "2.0.5");
  // SHA256 keys use backslash paths while UpdateFileBody takes forward slashes; the digest must
  // match the bytes the service serves for a/b.dll.
  EXPECT_EQ(IniValue(update->body, "SHA256", "a\\b.dll"), Sha256Hex(devservice::UpdateFileBody("a/b.dll")));
  // Only the listed version files exist.
  EXPECT_EQ(Get("/site/version/other.ini")->status, 404);
}

TEST_F(SiteTest, PagesAnswerWhatTheClientAsksAndRefuseTheRest) {
  const std::string token =
      *EncodeRequestText(SignInText(SignInKind::Token, "carol", "carol2026", "", ""));
  // The notice parameter is plain text that must start with srvid=; its password value itself
  // holds ";" and "=".
  const std::string notice = "srvid=15;username=carol;password=a;b=c;expire=2027-01-31 00:00:00";
  const struct {
    std::string target;
    int status;
    std::string shows;  // part of the body
  } cases[] = {
      {"/member.php?mod=register&fromuid=", 200, "id=\"register\""},
      {"/member.php?mod=register&fromuid=42", 200, "<b>42</b>"},
      {"/member.php?mod=logging&action=login&viewlostpw=1", 200, "id=\"lostpw\""},
      {"/member.php?mod=logging&action=login", 400, "bad request"},
      {"/member.php?mod=register", 400, "bad request"},
      {"/page.php?name=my&p=" + token, 200, "Signed in as <b>carol</b>"},
      {"/page.php?name=pay&p=" + token, 200, "href=\"inline:credit\" target=\"_blank\""},
      {"/page.php?name=credit&p=" + token, 200, "href=\"inline:pay\" target=\"_blank\""},
      {"/page.php?name=my&p=" + token, 200, token},
      {"/page.php?name=pay", 400, "needs &p="},
      {"/page.php?name=my&p=garbage", 400, "does not decode"},
      {"/page.php?name=nav", 200, "nav page"},
      {"/page.php?name=help", 200, "help page"},
      {"/page.php?name=nav&p=" + token, 400, "takes no parameter"},
      {"/page.php?name=admin", 400, "no page"},
      {"/notice.php?page=notice_spring&p=" + notice, 200, "Spring offer for <b>carol</b>"},
      {"/notice.php?page=notice_become_vip&p=" + notice, 200, "Become VIP"},
      {"/notice.php?page=notice_expire&p=" + notice, 200, "paid until 2027-01-31"},
      {"/notice.php?page=notice_other&p=" + notice, 400, "no notice"},
      {"/notice.php?page=notice_spring&p=username=carol;srvid=15", 400, "not srvid="},
      {"/notice.php?page=notice_spring", 400, "bad request"},
  };
  // Each body must contain the shown part; for 400 the part is the refusal reason.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    auto r = Get(c.target);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status) << r->body;
    EXPECT_NE(r->body.find(c.shows), std::string::npos) << r->body;
  }
}

TEST(SiteTemplates, RenderOrRefuseWithTheReason) {
  // {{base}} renders to the loopback base for the port passed in.
  EXPECT_EQ(devservice::RenderTemplate("a={{base}}/x", 8080), "a=http://127.0.0.1:8080/x");
  // {{stored:path}} renders base plus path in the encoded stored form, which the client decoder
  // turns back.
  EXPECT_EQ(DecodeUrlValue(devservice::RenderTemplate("{{stored:/v.ini}}", 81)),
            "http://127.0.0.1:81/v.ini");
  // Markers do not nest: a marker inside stored: is refused as unclosed.
  const struct {
    const char* text;
    const char* why;
  } bad[] = {
      {"{{nope}}", "unknown marker"},
      {"{{base", "unclosed"},
      {"{{stored:{{base}}}}", "unclosed"},
      {"{{sha256:missing.dll}}", "no update file"},
  };
  for (const auto& b : bad) {
    try {
      devservice::RenderTemplate(b.text, 1);
      ADD_FAILURE() << b.text << " rendered";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(b.why), std::string::npos) << b.text << ": " << e.what();
    }
  }
  // A bad template stops the service's start, naming the file.
  const fs::path dir = fs::temp_directory_path() / ("volan-site-" + std::to_string(getpid()));
  fs::create_directories(dir / "version");
  // The marker lacks one closing brace, so rendering during Start fails.
  std::ofstream(dir / "version" / "bad.ini") << "[URL]\nsite={{stored:/x}\n";
  devservice::DevService service;
  devservice::Options opt;
  opt.site = dir.string();
  try {
    service.Start(opt);
    ADD_FAILURE() << "started with a bad template";
  } catch (const std::runtime_error& e) {
    // The error must name the offending file, not just the problem.
    EXPECT_NE(std::string(e.what()).find("bad.ini"), std::string::npos) << e.what();
  }
  // Stop runs whether Start threw or not, before the folder is removed.
  service.Stop();
  fs::remove_all(dir);
}

}  // namespace
