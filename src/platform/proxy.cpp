#include "platform/proxy.h"

#include <string_view>
#include <vector>

namespace platform {
namespace {

bool HostPortChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_' || c == ':' || c == '[' || c == ']';
}

struct ProxyUrl {
  bool socks = false;
  std::string hostPort;  // empty when the value is unusable
};

// "scheme://user:pass@host:port/path" -> host:port. The credentials are
// dropped: the proxy list is logged and shown.
ProxyUrl ParseProxyUrl(std::string_view v) {
  ProxyUrl out;
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
  size_t sep = v.find("://");
  if (sep != std::string_view::npos) {
    std::string scheme;
    for (char c : v.substr(0, sep)) scheme += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    out.socks = scheme.rfind("socks", 0) == 0;
    v.remove_prefix(sep + 3);
  }
  // The user part first: a password may hold "/", "?" or "#", and cutting
  // at those before would leave part of it in the host.
  size_t at = v.rfind('@');
  if (at != std::string_view::npos) v.remove_prefix(at + 1);
  v = v.substr(0, v.find_first_of("/?#"));
  for (char c : v) {
    if (!HostPortChar(c)) return {};
  }
  if (v.empty() || v.front() == ':') return {};
  out.hostPort = std::string(v);
  return out;
}

}  // namespace

ProxyConfig ProxyFromVariables(const std::function<const char*(const char*)>& lookup) {
  auto get = [&](const char* lower, const char* upper) -> ProxyUrl {
    const char* v = lookup(lower);
    if (!v || !*v) v = lookup(upper);
    return (v && *v) ? ParseProxyUrl(v) : ProxyUrl{};
  };
  ProxyUrl http = get("http_proxy", "HTTP_PROXY");
  ProxyUrl https = get("https_proxy", "HTTPS_PROXY");
  ProxyUrl all = get("all_proxy", "ALL_PROXY");

  std::string httpHost, httpsHost, socksHost;
  for (const ProxyUrl* p : {&http, &https, &all}) {
    if (p->socks && socksHost.empty()) socksHost = p->hostPort;
  }
  if (!http.socks) httpHost = http.hostPort;
  if (!https.socks) httpsHost = https.hostPort;
  if (!all.socks) {
    if (httpHost.empty()) httpHost = all.hostPort;
    if (httpsHost.empty()) httpsHost = all.hostPort;
  }

  ProxyConfig cfg;
  if (socksHost.empty() && !httpHost.empty() && httpHost == httpsHost) {
    cfg.proxy = httpHost;
  } else {
    for (auto [name, host] : {std::pair<const char*, const std::string*>{"http", &httpHost},
                              {"https", &httpsHost},
                              {"socks", &socksHost}}) {
      if (host->empty()) continue;
      if (!cfg.proxy.empty()) cfg.proxy += ';';
      cfg.proxy += std::string(name) + "=" + *host;
    }
  }

  const char* np = lookup("no_proxy");
  if (!np || !*np) np = lookup("NO_PROXY");
  if (np) {
    std::string_view rest = np;
    while (!rest.empty()) {
      size_t comma = rest.find(',');
      std::string_view item = rest.substr(0, comma);
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
      while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
      bool ok = !item.empty();
      for (char c : item) ok = ok && (HostPortChar(c) || c == '*' || c == '/');
      if (!ok) continue;
      if (!cfg.bypass.empty()) cfg.bypass += ';';
      cfg.bypass += item;
    }
  }
  return cfg;
}

}  // namespace platform
