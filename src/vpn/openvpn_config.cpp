#include "vpn/openvpn_config.h"

#include <cstddef>

namespace openvpn {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

void ReplaceFirst(std::string& text, std::string_view what, std::string_view with) {
  size_t at = text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
}

struct Line {
  size_t begin = std::string::npos;  // first character of the line
  size_t word = 0;                   // first character of the option name
  size_t end = 0;                    // the '\n' or text.size()
};

// The first line whose first word is exactly `option`.
Line FindOptionLine(const std::string& text, std::string_view option) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    size_t w = pos;
    while (w < end && IsBlank(text[w])) ++w;
    size_t after = w + option.size();
    if (after <= end && text.compare(w, option.size(), option) == 0 &&
        (after == end || IsBlank(text[after]))) {
      return Line{pos, w, end};
    }
    pos = end + 1;
  }
  return Line{};
}

void CommentOut(std::string& text, std::string_view option) {
  Line line = FindOptionLine(text, option);
  if (line.begin != std::string::npos) text.insert(line.word, 1, ';');
}

void RemoveLine(std::string& text, std::string_view option) {
  Line line = FindOptionLine(text, option);
  if (line.begin == std::string::npos) return;
  size_t stop = line.end < text.size() ? line.end + 1 : line.end;
  text.erase(line.begin, stop - line.begin);
}

void SwitchOff(std::string& text, std::string_view option) {
  Line line = FindOptionLine(text, option);
  if (line.begin == std::string::npos) return;
  size_t one = text.find('1', line.word + option.size());
  if (one < line.end) text[one] = '0';
}

}  // namespace

bool IsDottedIpv4(std::string_view text) {
  int parts = 0;
  size_t pos = 0;
  while (true) {
    size_t start = pos;
    int value = 0;
    while (pos < text.size() && IsDigit(text[pos]) && pos - start < 3) {
      value = value * 10 + (text[pos] - '0');
      ++pos;
    }
    size_t len = pos - start;
    if (len == 0 || value > 255 || (len > 1 && text[start] == '0')) return false;
    ++parts;
    if (pos == text.size()) return parts == 4;
    if (text[pos] != '.' || parts == 4) return false;
    ++pos;
  }
}

bool IsPortNumber(std::string_view text) {
  if (text.empty() || text.size() > 5) return false;
  long value = 0;
  for (char c : text) {
    if (!IsDigit(c)) return false;
    value = value * 10 + (c - '0');
  }
  return value >= 1 && value <= 65535;
}

std::string EditClientConfig(std::string text, int vpnType, std::string_view ip,
                             std::string_view port) {
  const bool udp = vpnType == 2 || vpnType == 4;
  const bool tcp = vpnType == 3 || vpnType == 5;
  ReplaceFirst(text, "{ip}", ip);
  ReplaceFirst(text, "{port}", port);
  if (udp) ReplaceFirst(text, "{proto_name}", "udp");
  if (tcp) ReplaceFirst(text, "{proto_name}", "tcp-client");
  // Only UDP can tell the server goodbye; OpenVPN refuses it over TCP.
  if (tcp) RemoveLine(text, "explicit-exit-notify");
  // The variants without "+" run without obfuscation.
  if (vpnType == 2 || vpnType == 3) SwitchOff(text, "use-obfs");
  if (tcp) {
    // TCP notices a dead peer itself; keep-alive and the hand-shake window only get in the way.
    CommentOut(text, "ping");
    CommentOut(text, "ping-exit");
    CommentOut(text, "hand-window");
  }
  if (udp) {
    // UDP keeps retrying until ping-exit; a retry limit would end it early.
    CommentOut(text, "connect-retry");
    CommentOut(text, "connect-retry-max");
  }
  return text;
}

}  // namespace openvpn
