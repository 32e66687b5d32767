/*
 * Validates proxy hosts and ports, picks an HTTP proxy from the browser's proxy list, and rewrites
 * the proxy line of the OpenVPN template. ProxyFromBrowserList splits the list and passes each
 * item to SplitHostPort, which checks host and port with ProxyHostForTemplate and
 * IsValidProxyPort. TemplateWithProxy edits the text in memory, and WriteTemplateProxy reads the
 * file, edits it and replaces it. ProxyState holds the single shared record of what was last
 * written.
 */
#include "windows/setting_proxy.h"

#include <vector>

#include "platform/file_replace.h"
#include "platform/fs.h"

namespace {

constexpr std::string_view kCommentLine = ";http-proxy [proxy server] [proxy port #]";
constexpr std::string_view kDirective = "http-proxy";
// A template is a few hundred bytes; anything far larger is not ours.
constexpr std::uintmax_t kMaxTemplate = 1u << 20;

bool IsAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Labels of letters, digits and "-" (not at either end), joined by single dots.
bool IsHostName(std::string_view s) {
  // 253 is the limit for the whole name and 63 the limit for each label. "a..b" and "a." fail on
  // their empty label. All-digit labels pass, so an IPv4 address is accepted here too.
  if (s.empty() || s.size() > 253) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = s.find('.', start);
    const std::string_view label = s.substr(start, dot == std::string_view::npos ? s.npos : dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
      return false;
    }
    for (char c : label)
      if (!IsAlnum(c) && c != '-') return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

bool IsIpv4(std::string_view s) {
  int parts = 0;
  std::size_t i = 0;
  while (i <= s.size()) {
    std::size_t j = i;
    int value = 0;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9' && j - i < 3) value = value * 10 + (s[j++] - '0');
    if (j == i || value > 255) return false;
    ++parts;
    if (j == s.size()) return parts == 4;
    if (s[j] != '.') return false;
    i = j + 1;
  }
  return false;
}

// Groups of 1-4 hex digits, at most one "::", optionally ending in IPv4.
bool IsIpv6(std::string_view s) {
  // Each hex group counts one and a trailing IPv4 part counts two. With "::" fewer than 8 are
  // needed, otherwise exactly 8. For example, "fe80::1" counts 2 and passes, and "1:" fails on the
  // lone colon at its end.
  if (s.size() < 2 || s.size() > 45) return false;
  const std::size_t dbl = s.find("::");
  if (dbl != std::string_view::npos && s.find("::", dbl + 1) != std::string_view::npos) return false;
  int groups = 0;
  std::size_t i = 0;
  if (s.substr(0, 2) == "::") i = 2;
  else if (s.front() == ':') return false;
  while (i < s.size()) {
    std::size_t j = i;
    while (j < s.size() && s[j] != ':') ++j;
    const std::string_view group = s.substr(i, j - i);
    if (j == s.size() && group.find('.') != std::string_view::npos) {
      if (!IsIpv4(group)) return false;
      groups += 2;
      break;
    }
    if (group.empty() || group.size() > 4) return false;
    for (char c : group)
      if (!IsHex(c)) return false;
    ++groups;
    if (j == s.size()) break;
    // A single ':' needs a group after it; "::" may end the text.
    if (j + 1 < s.size() && s[j + 1] == ':') {
      i = j + 2;
    } else {
      if (j + 1 == s.size()) return false;
      i = j + 1;
    }
  }
  return dbl != std::string_view::npos ? groups < 8 : groups == 8;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// "host:port" or "[v6]:port", with an optional "http://" and trailing "/".
std::optional<ProxyEndpoint> SplitHostPort(std::string_view item) {
  if (item.substr(0, 7) == "http://") item.remove_prefix(7);
  if (!item.empty() && item.back() == '/') item.remove_suffix(1);
  std::string_view host, port;
  if (!item.empty() && item.front() == '[') {
    const std::size_t close = item.find(']');
    if (close == std::string_view::npos || close + 1 >= item.size() || item[close + 1] != ':') {
      return std::nullopt;
    }
    host = item.substr(0, close + 1);
    port = item.substr(close + 2);
  } else {
    const std::size_t colon = item.find(':');
    if (colon == std::string_view::npos || item.find(':', colon + 1) != std::string_view::npos) {
      return std::nullopt;
    }
    host = item.substr(0, colon);
    port = item.substr(colon + 1);
  }
  const std::optional<std::string> h = ProxyHostForTemplate(host);
  if (!h || !IsValidProxyPort(port)) return std::nullopt;
  return ProxyEndpoint{*h, std::string(port)};
}

}  // namespace

ProxyInEffect& ProxyState() {
  // Allocated once and never freed, so no destructor runs for it at exit.
  static ProxyInEffect& state = *new ProxyInEffect;
  return state;
}

std::optional<std::string> ProxyHostForTemplate(std::string_view text) {
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
    const std::string_view inner = text.substr(1, text.size() - 2);
    if (IsIpv6(inner)) return std::string(inner);
    return std::nullopt;
  }
  if (IsIpv6(text) || IsHostName(text)) return std::string(text);
  return std::nullopt;
}

bool IsValidProxyPort(std::string_view text) {
  // At most five digits keep the value within int before the range check. Leading zeros pass, so
  // "08080" is port 8080.
  if (text.empty() || text.size() > 5) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value >= 1 && value <= 65535;
}

std::optional<ProxyEndpoint> ProxyFromBrowserList(std::string_view list) {
  std::optional<ProxyEndpoint> http, plain, https;
  std::size_t i = 0;
  while (i < list.size()) {
    // Both ";" and blanks end an item, so "http=a:1; https=b:2" is two items. Empty items from
    // doubled separators are skipped.
    std::size_t j = list.find_first_of("; \t", i);
    if (j == std::string_view::npos) j = list.size();
    const std::string_view item = Trim(list.substr(i, j - i));
    i = j + 1;
    if (item.empty()) continue;
    const std::size_t eq = item.find('=');
    if (eq == std::string_view::npos) {
      // A failed split leaves the slot empty, so the first usable entry of each kind wins. Other
      // kinds such as "socks=" are ignored.
      if (!plain) plain = SplitHostPort(item);
    } else if (item.substr(0, eq) == "http") {
      if (!http) http = SplitHostPort(item.substr(eq + 1));
    } else if (item.substr(0, eq) == "https") {
      if (!https) https = SplitHostPort(item.substr(eq + 1));
    }
  }
  if (http) return http;
  if (plain) return plain;
  return https;
}

std::optional<std::string> TemplateWithProxy(std::string_view text, const ProxyEndpoint* proxy) {
  // The comment line must be a whole line of its own.
  std::size_t at = 0;
  while (true) {
    at = text.find(kCommentLine, at);
    if (at == std::string_view::npos) return std::nullopt;
    // A match that does not follow a line break is skipped, and the search continues after it.
    if (at == 0 || text[at - 1] == '\n') break;
    at += kCommentLine.size();
  }
  std::string out(text);
  std::size_t lineEnd = out.find('\n', at);
  // A comment line at the very end of the text gets a line break, so the proxy line can follow it.
  if (lineEnd == std::string::npos) {
    out += '\n';
    lineEnd = out.size() - 1;
  }
  const std::string eol = lineEnd > at && out[lineEnd - 1] == '\r' ? "\r\n" : "\n";
  const std::size_t next = lineEnd + 1;
  // Drop the active proxy lines that follow directly (ours from before).
  while (next < out.size() && out.compare(next, kDirective.size(), kDirective) == 0 &&
         (next + kDirective.size() == out.size() ||
          std::string_view(" \t\r\n").find(out[next + kDirective.size()]) != std::string_view::npos)) {
    // Each matching line is removed together with its break, so the next line moves up to next. A
    // line like "http-proxy-retry" stays, because the directive must be followed by a blank or the
    // end of the text.
    const std::size_t end = out.find('\n', next);
    out.erase(next, end == std::string::npos ? std::string::npos : end - next + 1);
  }
  // With no proxy nothing is inserted, so the old lines are simply removed.
  if (proxy) out.insert(next, std::string(kDirective) + " " + proxy->host + " " + proxy->port + eol);
  return out;
}

TemplateResult WriteTemplateProxy(const std::string& path, const ProxyEndpoint* proxy) {
  if (!platform::PathExists(path)) return TemplateResult::Missing;
  // One byte over the limit is read, so an oversized file shows up as longer than kMaxTemplate
  // instead of being cut off.
  const std::optional<std::string> text = platform::ReadFileBytes(path, kMaxTemplate + 1);
  if (!text || text->size() > kMaxTemplate) return TemplateResult::CannotOpen;
  const std::optional<std::string> changed = TemplateWithProxy(*text, proxy);
  if (!changed) return TemplateResult::Incomplete;
  if (*changed == *text) return TemplateResult::Ok;
  // The new text goes to path + ".new" first and only then replaces the template. An unchanged
  // text was never written.
  const std::string temp = path + ".new";
  if (!platform::WriteFileBytes(temp, *changed) || !platform::ReplaceFileWith(temp, path)) {
    return TemplateResult::CannotWrite;
  }
  return TemplateResult::Ok;
}
