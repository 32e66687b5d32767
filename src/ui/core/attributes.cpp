/*
 * Lenient text parsers for layout attributes: a splitter for name/value pair lists and readers for
 * integers, booleans, rectangles, sizes, colours and alignment words. The numeric forms share
 * ReadInt, which moves a cursor through the text so that ReadInts can read comma-separated lists.
 * A missing or malformed part leaves 0 rather than failing.
 */
#include "ui/core/attributes.h"

#include <cstdint>

#include "ui/core/control.h"

namespace ui {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Reads an optionally signed decimal at `i`; stops at the first non-digit.
int ReadInt(std::string_view s, size_t& i) {
  while (i < s.size() && IsBlank(s[i])) ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    neg = s[i] == '-';
    ++i;
  }
  int64_t v = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    // Digits after v reaches 100000000 are consumed but dropped, so the result fits an int:
    // "12345678901" reads as 123456789.
    if (v < 100000000) v = v * 10 + (s[i] - '0');
    ++i;
  }
  while (i < s.size() && IsBlank(s[i])) ++i;
  return static_cast<int>(neg ? -v : v);
}

// Reads up to `n` comma-separated integers.
void ReadInts(std::string_view s, int* out, int n) {
  size_t i = 0;
  for (int k = 0; k < n; ++k) {
    out[k] = ReadInt(s, i);
    // A missing comma ends the list and leaves the later slots at the caller's zeros: "10, 20" as
    // a rect gives 10,20,0,0.
    if (i < s.size() && s[i] == ',') {
      ++i;
    } else {
      break;
    }
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool ParseAttributeList(std::string_view text, AttributePairs& out) {
  size_t i = 0;
  const size_t n = text.size();
  while (true) {
    while (i < n && IsBlank(text[i])) ++i;
    if (i >= n) return true;
    size_t name_start = i;
    while (i < n && text[i] != '=' && !IsBlank(text[i])) ++i;
    std::string_view name = text.substr(name_start, i - name_start);
    while (i < n && IsBlank(text[i])) ++i;
    // A word without '=' ends parsing with false but keeps the earlier pairs: in `a=1 b`, only a
    // is kept.
    if (name.empty() || i >= n || text[i] != '=') return false;
    ++i;
    while (i < n && IsBlank(text[i])) ++i;
    std::string_view value;
    if (i < n && (text[i] == '"' || text[i] == '\'')) {
      char quote = text[i++];
      // Quoted values have no escapes; the value ends at the next matching quote, and an unclosed
      // quote fails.
      size_t end = text.find(quote, i);
      if (end == std::string_view::npos) return false;
      value = text.substr(i, end - i);
      i = end + 1;
    } else {
      size_t start = i;
      while (i < n && !IsBlank(text[i])) ++i;
      value = text.substr(start, i - start);
    }
    out.emplace_back(std::string(name), std::string(value));
  }
}

int ParseInt(std::string_view s) {
  size_t i = 0;
  return ReadInt(s, i);
}

// Only these four spellings count as true; "yes" or "on" is false.
bool ParseBool(std::string_view s) { return s == "true" || s == "1" || s == "TRUE" || s == "True"; }

Rect ParseRect(std::string_view s) {
  int v[4] = {0, 0, 0, 0};
  ReadInts(s, v, 4);
  return {v[0], v[1], v[2], v[3]};
}

Size ParseSize(std::string_view s) {
  int v[2] = {0, 0};
  ReadInts(s, v, 2);
  return {v[0], v[1]};
}

Color ParseColor(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  if (!s.empty() && s.front() == '#') {
    s.remove_prefix(1);
  } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
  }
  // An empty value, more than eight digits or any non-hex character gives 0. Forms shorter than
  // six digits also get opaque alpha, so "#FF" gives 0xFF0000FF.
  if (s.empty() || s.size() > 8) return 0;
  uint32_t v = 0;
  for (char c : s) {
    int d = HexDigit(c);
    if (d < 0) return 0;
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  // Six digits are RGB: make it opaque.
  if (s.size() <= 6) v |= 0xFF000000u;
  return v;
}

uint32_t ParseAlign(std::string_view s, uint32_t current) {
  uint32_t v = current;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (IsBlank(s[i]) || s[i] == ',' || s[i] == '|')) ++i;
    size_t start = i;
    while (i < s.size() && !IsBlank(s[i]) && s[i] != ',' && s[i] != '|') ++i;
    std::string_view w = s.substr(start, i - start);
    // Horizontal words replace the bits under 0x03 and vertical words those under 0x0C. The last
    // word of each group wins, bits that are not named keep `current`, and unknown words are
    // skipped.
    if (w == "left") v = (v & ~0x03u) | ALIGN_LEFT;
    else if (w == "center") v = (v & ~0x03u) | ALIGN_CENTER;
    else if (w == "right") v = (v & ~0x03u) | ALIGN_RIGHT;
    else if (w == "top") v = (v & ~0x0Cu) | ALIGN_TOP;
    else if (w == "vcenter") v = (v & ~0x0Cu) | ALIGN_VCENTER;
    else if (w == "bottom") v = (v & ~0x0Cu) | ALIGN_BOTTOM;
  }
  return v;
}

}  // namespace ui
