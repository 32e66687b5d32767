/*
 * Serves the service's web pages. Load renders every .ini template in the folder's version
 * subfolder for the port and keeps the text in files_ under its /site/version/ path. Serve then
 * answers GET requests either from that map or from the member, page and notice handlers. Those
 * handlers get the query that RawQuery parses from the raw target, accept only the exact keys,
 * order and count they expect, and answer anything else 400 with the reason through Refuse. Page
 * tokens go through the sign-in body decoder and the GBK conversion before their user is shown.
 */
#include "site.h"

#include <httplib.h>
#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "sign_in_check.h"
#include "sign_in_codec.h"
#include "update_tree.h"
namespace devservice {
namespace {


// Replaces the four characters that could end element text or a double-quoted attribute; every
// other byte, UTF-8 included, passes through unchanged.
std::string HtmlEscape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// %XX only: a "+" stays a "+" (the client's tokens hold Base64 text).
std::string PercentDecode(const std::string& s) {
  // Value of one hex digit in either case, or -1 so that the caller can reject the escape.
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Only a '%' followed by two hex digits is decoded: "%41" becomes "A", while "%4G" or a '%' at
    // the end is copied as it stands.
    if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The query of the raw target split at "&" into key and value, in order.
// The client appends "&p=" and the parameter unescaped, so "p" takes the
// whole rest of the query.
std::vector<std::pair<std::string, std::string>> RawQuery(const std::string& target) {
  std::vector<std::pair<std::string, std::string>> out;
  // A target without '?' gives an empty list, which every handler refuses.
  size_t q = target.find('?');
  if (q == std::string::npos) return out;
  std::string query = target.substr(q + 1);
  size_t start = 0;
  // The "<=" lets a trailing '&' produce one more, empty item: "a=1&" gives ("a","1") and ("",""),
  // so the handlers' count checks refuse it.
  while (start <= query.size()) {
    // "p=" is only recognised at the start of an item: "name=my&p=a&b" gives ("name","my") and
    // ("p","a&b").
    if (query.compare(start, 2, "p=") == 0) {
      out.emplace_back("p", PercentDecode(query.substr(start + 2)));
      break;
    }
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    std::string item = query.substr(start, end - start);
    size_t eq = item.find('=');
    // An item without '=' keeps the whole item as its key with an empty value, because substr(0,
    // npos) takes everything.
    out.emplace_back(PercentDecode(item.substr(0, eq)),
                     eq == std::string::npos ? std::string() : PercentDecode(item.substr(eq + 1)));
    start = end + 1;
  }
  return out;
}

// Status 400 with a plain-text reason; the handlers still return true, so the request counts as
// answered by the site.
void Refuse(httplib::Response& res, const std::string& why) {
  res.status = 400;
  res.set_content("bad request: " + why, "text/plain; charset=utf-8");
}

// The title is escaped here but `body` is inserted as given, so callers escape whatever they put
// into it; every page ends with the same three links.
std::string Page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + HtmlEscape(title) +
         "</title>\n<style>body{font-family:sans-serif;margin:24px;color:#333}"
         "h1{color:#2F6FD0;font-size:22px}.token{font-family:monospace;word-break:break-all;"
         "background:#F3F5F8;padding:8px}a{color:#2F6FD0;margin-right:16px}</style></head>\n<body>"
         "<h1>" + HtmlEscape(title) + "</h1>\n" + body +
         "\n<p><a id=\"pay\" href=\"inline:pay\" target=\"_blank\">Pay now</a>"
         "<a id=\"credit\" href=\"inline:credit\" target=\"_blank\">Credit</a>"
         "<a id=\"outside\" href=\"http://127.0.0.1:9/outside\" target=\"_blank\">Open outside</a>"
         "</p>\n</body></html>\n";
}

// The account in a page token, or "" with `why` set.
std::string TokenUser(const std::string& token, std::string& why) {
  // The token is the p parameter without the form prefix, so the prefix is put back to reuse the
  // whole body decoder, including its key and line-layout checks.
  auto text = DecodeSignInBody(std::string(kBodyPrefix) + token);
  if (!text) {
    why = "the token does not decode";
    return "";
  }
  auto utf8 = Cp936ToUtf8(*text);
  if (!utf8) {
    why = "the token is not GBK text";
    return "";
  }
  const std::string& t = *utf8;
  const std::string head = "username=", mid = ";password=";
  size_t at = t.find(mid);
  // The text must start with "username=", contain ";password=" and have a non-empty user:
  // "username=ann;password=x" gives "ann". The first ";password=" ends the user.
  if (t.rfind(head, 0) != 0 || at == std::string::npos || at == head.size()) {
    why = "the token is not username=..;password=..";
    return "";
  }
  return t.substr(head.size(), at - head.size());
}

bool ServeMember(const std::vector<std::pair<std::string, std::string>>& q, httplib::Response& res) {
  using Q = std::vector<std::pair<std::string, std::string>>;
  // Exactly two pairs in this order; an empty fromuid is shown as "nobody".
  if (q.size() == 2 && q[0] == Q::value_type{"mod", "register"} && q[1].first == "fromuid") {
    res.set_content(Page("Register", "<p id=\"register\">Create an account. Referred by: <b>" +
                                         HtmlEscape(q[1].second.empty() ? "nobody" : q[1].second) +
                                         "</b></p>"),
                    "text/html; charset=utf-8");
    return true;
  }
  // The whole list must match, so an extra, missing or reordered pair falls through to the
  // refusal.
  if (q == Q{{"mod", "logging"}, {"action", "login"}, {"viewlostpw", "1"}}) {
    res.set_content(Page("Lost password", "<p id=\"lostpw\">Enter your e-mail address to reset "
                                          "your password.</p>"),
                    "text/html; charset=utf-8");
    return true;
  }
  Refuse(res, "member.php takes mod=register&fromuid=.. or mod=logging&action=login&viewlostpw=1");
  return true;
}

bool ServePage(const std::vector<std::pair<std::string, std::string>>& q, httplib::Response& res) {
  // The first pair must be the name; the other shapes are checked per page below.
  if (q.empty() || q[0].first != "name") {
    Refuse(res, "page.php takes name=..");
    return true;
  }
  const std::string& name = q[0].second;
  const bool withToken = name == "my" || name == "pay" || name == "credit";
  const bool plain = name == "nav" || name == "help";
  if (!withToken && !plain) {
    Refuse(res, "no page " + name);
    return true;
  }
  // nav and help take only the name; the token pages need exactly name and p, in that order.
  if (plain) {
    if (q.size() != 1) {
      Refuse(res, "the " + name + " page takes no parameter");
      return true;
    }
    res.set_content(Page(name == "nav" ? "Navigation" : "Help",
                         "<p id=\"page\">" + HtmlEscape(name) + " page</p>"),
                    "text/html; charset=utf-8");
    return true;
  }
  if (q.size() != 2 || q[1].first != "p") {
    Refuse(res, "the " + name + " page needs &p=<token>");
    return true;
  }
  std::string why;
  const std::string user = TokenUser(q[1].second, why);
  // An empty result can only mean failure, because TokenUser rejects an empty user.
  if (user.empty()) {
    Refuse(res, why);
    return true;
  }
  res.set_content(Page(name == "my" ? "My account" : name == "pay" ? "Payment" : "Credit",
                       "<p id=\"user\">Signed in as <b>" + HtmlEscape(user) +
                           "</b></p>\n<p>Page token:</p><p class=\"token\" id=\"token\">" +
                           HtmlEscape(q[1].second) + "</p>"),
                  "text/html; charset=utf-8");
  return true;
}

bool ServeNotice(const std::vector<std::pair<std::string, std::string>>& q, httplib::Response& res) {
  // Keys are the whole page value, "notice_" included.
  static const std::map<std::string, std::string> kTitles = {
      {"notice_spring", "Spring offer"},
      {"notice_become_vip", "Become VIP"},
      {"notice_expire", "Your VIP time ends soon"}};
  if (q.size() != 2 || q[0].first != "page" || q[1].first != "p") {
    Refuse(res, "notice.php takes page=notice_<key>&p=<parameters>");
    return true;
  }
  auto title = kTitles.find(q[0].second);
  if (title == kTitles.end()) {
    Refuse(res, "no notice " + q[0].second);
    return true;
  }
  // srvid=..;username=..;password=..;expire=.. in this order, unescaped.
  const std::string& p = q[1].second;
  // Each key is searched after the end of the previous one and the first must be at offset 0, so
  // the four fields must appear in this order.
  const char* keys[] = {"srvid=", ";username=", ";password=", ";expire="};
  size_t at = 0;
  std::vector<size_t> starts;
  for (const char* k : keys) {
    size_t found = p.find(k, at);
    if (found == std::string::npos || (starts.empty() && found != 0)) {
      Refuse(res, "the notice parameters are not srvid=..;username=..;password=..;expire=..");
      return true;
    }
    starts.push_back(found);
    at = found + std::string(k).size();
  }
  // "srvid=1;username=ann;password=x;expire=99" gives user "ann" and expire "99"; expire takes the
  // rest of the parameter.
  const size_t userFrom = starts[1] + std::string(";username=").size();
  const std::string user = p.substr(userFrom, starts[2] - userFrom);
  const std::string expire = p.substr(starts[3] + std::string(";expire=").size());
  res.set_content(Page(title->second, "<p id=\"notice\">" + HtmlEscape(title->second) +
                                          " for <b>" + HtmlEscape(user) + "</b> (paid until " +
                                          HtmlEscape(expire) + ")</p>"),
                  "text/html; charset=utf-8");
  return true;
}

}  // namespace

std::string RenderTemplate(const std::string& text, int port) {
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  std::string out;
  size_t at = 0;
  for (;;) {
    size_t open = text.find("{{", at);
    if (open == std::string::npos) {
      out += text.substr(at);
      return out;
    }
    out += text.substr(at, open - at);
    size_t close = text.find("}}", open);
    size_t nextOpen = text.find("{{", open + 2);
    if (close == std::string::npos || (nextOpen != std::string::npos && nextOpen < close)) {
      throw std::runtime_error("unclosed marker at offset " + std::to_string(open));
    }
    const std::string marker = text.substr(open + 2, close - open - 2);
    if (marker == "base") {
      out += base;
    } else if (marker.rfind("stored:", 0) == 0) {
      out += StoreUrlValue(base + marker.substr(7));
    } else if (marker.rfind("sha256:", 0) == 0) {
      // The name uses "/" separators, as UpdateFileBody expects; an unknown name gives an empty
      // body and fails the render.
      const std::string body = UpdateFileBody(marker.substr(7));
      if (body.empty()) throw std::runtime_error("no update file " + marker.substr(7));
      out += Sha256Hex(body);
    } else {
      throw std::runtime_error("unknown marker {{" + marker + "}}");
    }
    at = close + 2;
  }
}

// Throws when there is no version folder. Only regular .ini files are rendered, and a render error
// is rethrown with the file's path in front. Existing entries of files_ are kept, and a file of
// the same name overwrites its entry.
void Site::Load(const std::string& folder, int port) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path dir = fs::path(folder) / "version";
  if (!fs::is_directory(dir, ec)) throw std::runtime_error("no version folder in " + folder);
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".ini") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    try {
      files_["/site/version/" + entry.path().filename().string()] = RenderTemplate(ss.str(), port);
    } catch (const std::runtime_error& e) {
      throw std::runtime_error(entry.path().string() + ": " + e.what());
    }
  }
  // A directory that cannot be opened leaves the loop empty with ec set, so this is where that
  // failure surfaces.
  if (ec) throw std::runtime_error("cannot read " + dir.string());
}

std::string Site::Rendered(const std::string& path) const {
  auto it = files_.find(path);
  return it == files_.end() ? std::string() : it->second;
}

// Every GET under /site/ is answered, with 404 when the file is not in files_. The pages read
// their query from the raw target so that p keeps everything after "p=". Returning false leaves
// the request to other handlers.
bool Site::Serve(const httplib::Request& req, httplib::Response& res) const {
  if (req.method != "GET") return false;
  if (req.path.rfind("/site/", 0) == 0) {
    auto it = files_.find(req.path);
    if (it == files_.end()) {
      res.status = 404;
      res.set_content("no such site file", "text/plain");
    } else {
      res.set_content(it->second, "text/plain");
    }
    return true;
  }
  const auto query = RawQuery(req.target);
  if (req.path == "/member.php") return ServeMember(query, res);
  if (req.path == "/page.php") return ServePage(query, res);
  if (req.path == "/notice.php") return ServeNotice(query, res);
  return false;
}

}  // namespace devservice
