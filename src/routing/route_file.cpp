/*
 * Turns route-file text into RouteEntry values. ParseRouteFile cuts the text into lines, Words
 * splits each line at blanks and tabs, and ParseLine checks the fields in order with SameWord,
 * ParseIPv4, MaskPrefixLength and Number. The first bad line stops the parse and clears the
 * entries, so a caller gets every route or none.
 */
#include "routing/route_file.h"

#include "routing/ipv4_text.h"

namespace {

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

std::optional<std::uint32_t> Number(std::string_view t) {
  // Ten digits are enough for 4294967295, and their sum cannot overflow 64 bits. Values from
  // 4294967296 up to 9999999999 are refused below.
  if (t.empty() || t.size() > 10) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (n > 0xffffffffu) return std::nullopt;
  return static_cast<std::uint32_t>(n);
}

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// Fills `e` from one line's words; an error text, or empty when good.
std::string ParseLine(const std::vector<std::string_view>& w, RouteEntry* e) {
  if (w.size() < 5) return "too few fields";
  if (SameWord(w[0], "ADD"))
    e->add = true;
  else if (SameWord(w[0], "REMOVE"))
    e->add = false;
  else
    return "expected ADD or REMOVE";
  std::optional<std::uint32_t> dest = ParseIPv4(w[1]);
  if (!dest) return "bad destination";
  if (!SameWord(w[2], "MASK")) return "expected MASK";
  std::optional<std::uint32_t> mask = ParseIPv4(w[3]);
  std::optional<int> len = mask ? MaskPrefixLength(*mask) : std::nullopt;
  if (!len) return "bad mask";
  e->prefixLength = *len;
  e->dest = *dest & *mask;
  if (!SameWord(w[4], "default")) {
    e->gateway = ParseIPv4(w[4]);
    if (!e->gateway) return "bad gateway";
  }
  size_t i = 5;
  // METRIC is accepted only before IF. In "IF 3 METRIC 5" the METRIC part is left over and fails
  // as unexpected text.
  if (i < w.size() && SameWord(w[i], "METRIC")) {
    if (i + 1 >= w.size()) return "METRIC without a value";
    if (!SameWord(w[i + 1], "default")) {
      e->metric = Number(w[i + 1]);
      if (!e->metric) return "bad metric";
    }
    i += 2;
  }
  if (i < w.size() && SameWord(w[i], "IF")) {
    if (i + 1 >= w.size()) return "IF without a value";
    if (!SameWord(w[i + 1], "default")) {
      e->ifIndex = Number(w[i + 1]);
      // "default" leaves ifIndex as nullopt; a number must be non-zero.
      if (!e->ifIndex || *e->ifIndex == 0) return "bad interface";
    }
    i += 2;
  }
  if (i != w.size()) return "unexpected text after the route";
  return {};
}

}  // namespace

std::optional<int> MaskPrefixLength(std::uint32_t mask) {
  int len = 0;
  while (len < 32 && (mask & (0x80000000u >> len))) ++len;
  std::uint32_t expected = len == 0 ? 0 : 0xffffffffu << (32 - len);
  if (mask != expected) return std::nullopt;
  return len;
}

RouteFile ParseRouteFile(std::string_view text) {
  RouteFile out;
  int number = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    std::string_view line =
        text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    pos = end == std::string_view::npos ? text.size() : end + 1;
    // Blank lines are counted too, so errorLine matches the line number in an editor. The '\r'
    // that ends a line in CRLF text is dropped.
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::vector<std::string_view> words = Words(line);
    if (words.empty()) continue;
    RouteEntry e;
    std::string error = ParseLine(words, &e);
    if (!error.empty()) {
      out.entries.clear();
      out.errorLine = number;
      out.error = std::move(error);
      return out;
    }
    out.entries.push_back(e);
  }
  return out;
}
