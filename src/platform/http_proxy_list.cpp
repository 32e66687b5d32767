/*
 * Turns WinHTTP proxy and bypass lists into what curl takes: one proxy URL per request and a
 * comma-separated no-proxy string. Both split their list with Items, and scheme names and
 * "<local>" are compared after lowering ASCII letters.
 */
#include "platform/http_proxy_list.h"

#include <string_view>
#include <vector>

namespace platform {
namespace {

std::vector<std::string> Items(const std::string& list) {
  std::vector<std::string> out;
  size_t start = 0;
  // The <= also picks up the last item after the final separator, and empty pieces from doubled
  // separators are dropped; for example "a;;b " gives "a" and "b".
  while (start <= list.size()) {
    size_t end = list.find_first_of("; \t", start);
    if (end == std::string::npos) end = list.size();
    if (end > start) out.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

}  // namespace

std::string ProxyForRequest(const std::string& list, bool secure) {
  std::string plain, forScheme, socks;
  for (const std::string& item : Items(list)) {
    size_t eq = item.find('=');
    if (eq == std::string::npos) {
      // Only the first entry of each kind counts.
      if (plain.empty()) plain = item;
      continue;
    }
    std::string scheme = Lower(item.substr(0, eq));
    std::string where = item.substr(eq + 1);
    if (where.empty()) continue;
    if (scheme == (secure ? "https" : "http")) {
      if (forScheme.empty()) forScheme = where;
    } else if (scheme == "socks") {
      if (socks.empty()) socks = where;
    }
  }
  std::string chosen = !forScheme.empty() ? forScheme : plain;
  if (!chosen.empty()) {
    return chosen.find("://") == std::string::npos ? "http://" + chosen : chosen;
  }
  if (!socks.empty()) return "socks5h://" + socks;
  return {};
}

std::string BypassToNoProxy(const std::string& list) {
  std::string out;
  for (std::string item : Items(list)) {
    if (Lower(item) == "<local>") continue;
    // For example "*.example.com" becomes ".example.com".
    if (item.rfind("*.", 0) == 0) item = item.substr(1);  // ".domain": the domain and below
    if (!out.empty()) out += ',';
    out += item;
  }
  return out;
}

}  // namespace platform
