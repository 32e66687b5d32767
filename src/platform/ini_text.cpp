#include "platform/ini_text.h"

#include "platform/text.h"

namespace platform::ini {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Profile names are C strings: whatever follows a NUL is not part of them.
std::string_view UpToNul(std::string_view s) {
  size_t nul = s.find('\0');
  return nul == std::string_view::npos ? s : s.substr(0, nul);
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

enum class Kind { Blank, Comment, Section, Key };

struct Line {
  size_t begin = 0;  // first byte of the line
  size_t end = 0;    // end of its content (before CR LF / LF)
  size_t next = 0;   // first byte of the following line
  Kind kind = Kind::Blank;
  std::string_view name;   // section or key name, trimmed
  std::string_view value;  // key value, trimmed
  bool hasValue = false;   // the line had a '='
};

// Reads one line starting at `pos`.
Line ParseLine(std::string_view text, size_t pos) {
  Line line;
  line.begin = pos;
  // CR LF, LF and a lone CR all end a line.
  size_t brk = pos;
  while (brk < text.size() && text[brk] != '\r' && text[brk] != '\n') ++brk;
  if (brk == text.size()) {
    line.end = line.next = text.size();
  } else {
    line.end = brk;
    line.next = brk + ((text[brk] == '\r' && brk + 1 < text.size() && text[brk + 1] == '\n') ? 2 : 1);
  }
  std::string_view body = Trim(text.substr(pos, line.end - pos));
  if (body.empty()) {
    line.kind = Kind::Blank;
  } else if (body.front() == ';') {
    line.kind = Kind::Comment;
  } else if (body.front() == '[' && body.find(']') != std::string_view::npos) {
    // A '[' line without ']' is no header: it reads as a bare key.
    line.kind = Kind::Section;
    line.name = Trim(body.substr(1, body.rfind(']') - 1));
  } else {
    line.kind = Kind::Key;
    size_t eq = body.find('=');
    if (eq == std::string_view::npos) {
      line.name = body;
    } else {
      line.name = Trim(body.substr(0, eq));
      line.value = Trim(body.substr(eq + 1));
      line.hasValue = true;
    }
  }
  return line;
}

// The lines of the first section called `section`: [first, stop) in bytes.
struct SectionSpan {
  bool found = false;
  Line header;
  size_t bodyBegin = 0;
  size_t stop = 0;  // start of the next header, or the end of the text
};

SectionSpan FindSection(std::string_view text, std::string_view section) {
  SectionSpan span;
  std::string_view want = Trim(section);
  size_t pos = 0;
  while (pos < text.size()) {
    Line line = ParseLine(text, pos);
    if (line.kind == Kind::Section) {
      if (span.found) {
        span.stop = line.begin;
        return span;
      }
      if (SameName(UpToNul(line.name), want)) {
        span.found = true;
        span.header = line;
        span.bodyBegin = line.next;
      }
    }
    pos = line.next;
  }
  span.stop = text.size();
  return span;
}

// The line ending new lines get: LF when the text's first line ends in a
// lone LF, else CR LF.
std::string Newline(std::string_view text) {
  size_t brk = text.find_first_of("\r\n");
  return (brk != std::string_view::npos && text[brk] == '\n') ? "\n" : "\r\n";
}

bool EndsLine(char c) { return c == '\n' || c == '\r'; }

// Appends `piece` to `out`, first ending an unterminated last line.
void AppendLines(std::string& out, std::string_view piece, const std::string& nl) {
  if (!out.empty() && !EndsLine(out.back())) out += nl;
  out += piece;
}

// Byte length of the UTF-8 character at s[i] (1 for a broken sequence) and
// the UTF-16 units it becomes.
void CharAt(std::string_view s, size_t i, size_t& bytes, size_t& units) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  if (i + len > s.size()) len = 1;
  for (size_t k = 1; k < len; ++k) {
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
      len = 1;
      break;
    }
  }
  bytes = len;
  units = len == 4 ? 2 : 1;
}

}  // namespace

Document Decode(std::string_view bytes) {
  Document doc;
  auto utf16 = [&](bool little) {
    std::u16string w;
    w.reserve((bytes.size() - 2) / 2);
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      auto lo = static_cast<unsigned char>(bytes[little ? i : i + 1]);
      auto hi = static_cast<unsigned char>(bytes[little ? i + 1 : i]);
      w.push_back(static_cast<char16_t>(lo | (hi << 8)));
    }
    return Utf16ToUtf8(w);
  };
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
    doc.encoding = FileEncoding::Utf16Le;
    doc.text = utf16(true);
  } else if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') {
    doc.encoding = FileEncoding::Utf16Be;
    doc.text = utf16(false);
  } else if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    doc.encoding = FileEncoding::Utf8Bom;
    doc.text = std::string(bytes.substr(3));
  } else {
    doc.encoding = FileEncoding::Ansi;
    doc.text = AnsiToUtf8(bytes);
  }
  return doc;
}

std::string Encode(const Document& doc) {
  switch (doc.encoding) {
    case FileEncoding::Utf16Le:
    case FileEncoding::Utf16Be: {
      bool little = doc.encoding == FileEncoding::Utf16Le;
      std::u16string w = Utf8ToUtf16(doc.text);
      std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
      out.reserve(2 + w.size() * 2);
      for (char16_t u : w) {
        char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
        out += little ? lo : hi;
        out += little ? hi : lo;
      }
      return out;
    }
    case FileEncoding::Utf8Bom:
      return "\xEF\xBB\xBF" + doc.text;
    case FileEncoding::Ansi:
      break;
  }
  return Utf8ToAnsi(doc.text);
}

size_t UnitLength(std::string_view utf8, Unit unit) {
  if (unit == Unit::Byte) return utf8.size();
  size_t units = 0;
  for (size_t i = 0; i < utf8.size();) {
    size_t b, u;
    CharAt(utf8, i, b, u);
    i += b;
    units += u;
  }
  return units;
}

std::string_view CutToUnits(std::string_view utf8, size_t units, Unit unit) {
  size_t i = 0, used = 0;
  while (i < utf8.size()) {
    size_t b, u;
    CharAt(utf8, i, b, u);
    if (unit == Unit::Byte) u = b;
    if (used + u > units) break;
    used += u;
    i += b;
  }
  return utf8.substr(0, i);
}

std::optional<std::string> FindValue(std::string_view text, std::string_view section,
                                     std::string_view key) {
  SectionSpan span = FindSection(text, section);
  if (!span.found) return std::nullopt;
  std::string_view want = Trim(key);
  for (size_t pos = span.bodyBegin; pos < span.stop;) {
    Line line = ParseLine(text, pos);
    pos = line.next;
    if (line.kind != Kind::Key || !SameName(UpToNul(line.name), want)) continue;
    if (!line.hasValue) return std::nullopt;  // a bare line hides later ones of that name
    std::string_view v = UpToNul(line.value);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
      v = v.substr(1, v.size() - 2);
    }
    return std::string(v);
  }
  return std::nullopt;
}

std::vector<std::string> SectionEntries(std::string_view text, std::string_view section) {
  std::vector<std::string> out;
  SectionSpan span = FindSection(text, section);
  if (!span.found) return out;
  for (size_t pos = span.bodyBegin; pos < span.stop;) {
    Line line = ParseLine(text, pos);
    pos = line.next;
    if (line.kind != Kind::Key) continue;
    std::string entry(UpToNul(line.name));
    if (line.hasValue && entry.size() == line.name.size()) {
      entry += '=';
      entry += UpToNul(line.value);
    }
    // An empty entry would read as the end of the OS's NUL-separated list.
    if (entry.empty()) break;
    out.push_back(std::move(entry));
  }
  return out;
}

std::vector<std::string> CutSection(std::vector<std::string> entries, size_t buffer_units,
                                    Unit unit) {
  // Room for the entries' NULs and the closing one.
  size_t used = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    size_t len = UnitLength(entries[i], unit);
    if (used + len + 2 <= buffer_units) {
      used += len + 1;
      continue;
    }
    size_t room = buffer_units > used + 2 ? buffer_units - used - 2 : 0;
    if (room > 0) {
      entries[i] = std::string(CutToUnits(entries[i], room, unit));
      entries.resize(i + 1);
    } else {
      entries.resize(i);
    }
    break;
  }
  return entries;
}

std::string SetValue(std::string_view text, std::string_view section, std::string_view key,
                     std::optional<std::string_view> value) {
  std::string out(text);
  std::string nl = Newline(text);
  SectionSpan span = FindSection(text, section);
  if (!span.found) {
    if (!value) return out;
    AppendLines(out, "[" + std::string(section) + "]" + nl, nl);
    out += std::string(key) + "=" + std::string(*value) + nl;
    return out;
  }
  std::string_view want = Trim(key);
  size_t insertAt = span.bodyBegin;  // after the last non-blank line of the section
  for (size_t pos = span.bodyBegin; pos < span.stop;) {
    Line line = ParseLine(text, pos);
    pos = line.next;
    if (line.kind != Kind::Blank) insertAt = line.next;
    if (line.kind != Kind::Key || !SameName(UpToNul(line.name), want)) continue;
    if (value) {
      // The name keeps its spelling; only what follows it changes.
      size_t nameEnd = static_cast<size_t>(line.name.data() - text.data()) + line.name.size();
      out.replace(nameEnd, line.end - nameEnd, "=" + std::string(*value));
    } else {
      out.erase(line.begin, line.next - line.begin);
    }
    return out;
  }
  if (!value) return out;
  std::string add = std::string(key) + "=" + std::string(*value) + nl;
  if (insertAt > 0 && !EndsLine(out[insertAt - 1])) add = nl + add;
  out.insert(insertAt, add);
  return out;
}

std::string ReplaceSection(std::string_view text, std::string_view section,
                           const std::vector<std::string>& entries) {
  std::string out(text);
  std::string nl = Newline(text);
  std::string body;
  for (const std::string& e : entries) {
    if (e.find('=') != std::string::npos) body += e + nl;  // the OS drops the others
  }
  SectionSpan span = FindSection(text, section);
  if (!span.found) {
    AppendLines(out, "[" + std::string(section) + "]" + nl + body, nl);
    return out;
  }
  // Blank lines before the next section stay, keeping sections apart.
  size_t bodyEnd = span.bodyBegin;
  for (size_t pos = span.bodyBegin; pos < span.stop;) {
    Line line = ParseLine(text, pos);
    pos = line.next;
    if (line.kind != Kind::Blank) bodyEnd = line.next;
  }
  if (span.bodyBegin == text.size() && !text.empty() && !EndsLine(text.back())) body = nl + body;
  out.replace(span.bodyBegin, bodyEnd - span.bodyBegin, body);
  return out;
}

std::string RemoveSection(std::string_view text, std::string_view section) {
  std::string out(text);
  SectionSpan span = FindSection(text, section);
  if (span.found) out.erase(span.header.begin, span.stop - span.header.begin);
  return out;
}

bool WritableText(std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos; }

std::string ReadString(const std::optional<std::string>& text, std::string_view section,
                       std::string_view key, std::string_view def, size_t buffer_units,
                       Unit unit) {
  if (buffer_units == 0) return {};
  std::optional<std::string> value;
  if (text) value = FindValue(*text, section, key);
  if (!value) {
    // The OS call drops trailing blanks of the default.
    while (!def.empty() && def.back() == ' ') def.remove_suffix(1);
    value = std::string(def);
  }
  return std::string(CutToUnits(*value, buffer_units - 1, unit));
}

std::vector<std::string> ReadSection(const std::optional<std::string>& text,
                                     std::string_view section, size_t buffer_units, Unit unit) {
  if (!text) return {};
  return CutSection(SectionEntries(*text, section), buffer_units, unit);
}

}  // namespace platform::ini
