/*
 * Builds the update tree the client checks against: for each scenario, a version file whose [URL]
 * values are in the stored form and point back at this port, and the file bodies those version
 * files name. ServeUpdateTree routes /_update/files/<name> to UpdateFileBody and
 * /_update/<id>/version.ini to VersionFile. Sha256Hex supplies the [SHA256] digests, which
 * VersionFile computes from the same bodies the files path serves, except for two entries where it
 * hashes other text.
 */
#include "update_tree.h"

#include <httplib.h>
#include <openssl/evp.h>

#include <cstdint>
#include <vector>

namespace devservice {
namespace {

// The scrambling constants the client's decoder uses.
constexpr uint32_t kKey = 7329;
constexpr uint32_t kMultiplier = 76943;
constexpr uint32_t kIncrement = 52817;

bool Alnum(int c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }


struct Entry {
  const char* name;  // as listed ("\" separated)
  const char* version;
};

struct Scenario {
  const char* id;
  std::vector<Entry> files;
  bool download = true;
};

const std::vector<Scenario>& Scenarios() {
  // Held through a pointer that is never deleted, so the returned reference stays valid during
  // static destruction.
  static const auto* all = new std::vector<Scenario>{
      {"current", {{"volan.exe", "2.0.5"}, {"update.exe", "1.1"}, {"a\\b.dll", "1.1"}, {"new.dll", "1.0"}}},
      {"nodownload",
       {{"volan.exe", "2.0.5"}, {"update.exe", "1.1"}, {"a\\b.dll", "1.1"}, {"new.dll", "1.0"}},
       false},
      {"fail", {{"volan.exe", "2.0.5"}, {"a\\b.dll", "1.1"}, {"fail.dll", "1.0"}}},
      {"badhash", {{"a\\b.dll", "1.1"}, {"badhash.dll", "1.0"}}},
      {"badname", {{"a\\b.dll", "1.1"}, {"..\\evil.dll", "1.0"}}},
      {"badupdater", {{"volan.exe", "2.0.5"}, {"update.exe", "1.2"}}},
  };
  return *all;
}

// Listed names use '\' but bodies are looked up by "/" names: "a\\b.dll" becomes "a/b.dll".
std::string Listed(const char* name) {
  std::string s = name;
  for (char& c : s) {
    if (c == '\\') c = '/';
  }
  return s;
}

std::string VersionFile(const Scenario& sc, int port) {
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  std::string out = "[URL]\r\n";
  out += "versionURL=" + StoreUrlValue(base + "/_update/" + sc.id + "/version.ini") + "\r\n";
  out += "loginURL=" + StoreUrlValue(base + "/login.php") + "\r\n";
  if (sc.download) out += "downloadURL=" + StoreUrlValue(base + "/_update/files") + "\r\n";
  out += "[FILES]\r\n";
  for (const Entry& e : sc.files) out += std::string(e.name) + "=" + e.version + "\r\n";
  out += "[SHA256]\r\n";
  for (const Entry& e : sc.files) {
    std::string body = UpdateFileBody(Listed(e.name));
    // These two entries list the digest of "original\n" rather than of the served body, so the
    // client's digest check must fail on them.
    if (Listed(e.name) == "badhash.dll" ||
        (std::string(sc.id) == "badupdater" && Listed(e.name) == "update.exe")) {
      body = "original\n";
    }
    // Names without a body, such as fail.dll or "../evil.dll", get no [SHA256] line.
    if (!body.empty()) out += std::string(e.name) + "=" + Sha256Hex(body) + "\r\n";
  }
  return out;
}

}  // namespace

std::string Sha256Hex(const std::string& bytes) {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(bytes.data(), bytes.size(), d, &n, EVP_sha256(), nullptr);
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < n; ++i) {
    out += kHex[d[i] >> 4];
    out += kHex[d[i] & 15];
  }
  return out;
}

// Each character is XORed with bits 8 to 15 of the running state. The state then advances by the
// result as a signed byte, so 0xF0 adds -16, and is multiplied and incremented with 32-bit
// wraparound. Each result byte is written as two letters or digits.
std::string StoreUrlValue(const std::string& plain) {
  std::string out;
  uint32_t s = kKey;
  for (char ch : plain) {
    const auto b = static_cast<uint8_t>(static_cast<uint8_t>(ch) ^ ((s >> 8) & 0xFF));
    s = (s + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(b)))) * kMultiplier +
        kIncrement;
    // Any pair (c0, c1) with c0 * 31 + c1 + 96 == b (mod 256) decodes to b;
    // take the last one of letters and digits so the choice differs from
    // other writers'.
    char pair[2] = {0, 0};
    // Check of the rule: c0 = '0' (48) and c1 = '0' (48) give 48*31 + 48 + 96 = 1632, which is 96
    // mod 256. The loop keeps the alnum pair with the highest c0.
    for (int c0 = '0'; c0 <= 'z'; ++c0) {
      const int c1 = ((b - 96 - c0 * 31) % 256 + 256) % 256;
      if (Alnum(c0) && Alnum(c1)) {
        pair[0] = static_cast<char>(c0);
        pair[1] = static_cast<char>(c1);
      }
    }
    out.append(pair, 2);
  }
  return out;
}

// a/b.dll is built to at least 5000 bytes so that its body spans many lines; names not listed here
// give "", which callers treat as no file.
std::string UpdateFileBody(const std::string& name) {
  if (name == "volan.exe") return "volan client 2.0.5\n";
  if (name == "update.exe") return "update program 1.1\n";
  if (name == "new.dll") return "new library 1.0\n";
  if (name == "badhash.dll") return "tampered\n";
  if (name == "a/b.dll") {
    std::string body;
    for (int i = 0; body.size() < 5000; ++i) body += "b.dll line " + std::to_string(i) + "\n";
    return body;
  }
  return "";
}

bool ServeUpdateTree(const std::string& path, int port, httplib::Response& res) {
  const std::string prefix = "/_update/";
  if (path.rfind(prefix, 0) != 0) return false;
  const std::string rest = path.substr(prefix.size());
  if (rest.rfind("files/", 0) == 0) {
    const std::string name = rest.substr(6);
    // fail.dll is answered 500 before any lookup, so its failure does not depend on
    // UpdateFileBody.
    if (name == "fail.dll") {
      res.status = 500;
      res.set_content("broken", "text/plain");
      return true;
    }
    std::string body = UpdateFileBody(name);
    if (body.empty()) {
      res.status = 404;
      res.set_content("not found", "text/plain");
    } else {
      res.set_content(body, "application/octet-stream");
    }
    return true;
  }
  for (const Scenario& sc : Scenarios()) {
    if (rest == std::string(sc.id) + "/version.ini") {
      res.set_content(VersionFile(sc, port), "text/plain");
      return true;
    }
  }
  // Every path under the prefix is answered, so an unknown scenario gets 404 here rather than
  // falling through to other handlers.
  res.status = 404;
  res.set_content("no such version file", "text/plain");
  return true;
}

}  // namespace devservice
