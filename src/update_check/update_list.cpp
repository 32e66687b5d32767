/*
 * Turns a zero-separated profile section into a name-to-version map, and builds such buffers from
 * entry lists; every entry is first capped at kMaxFileEntryChars UTF-16 units, then split at its
 * first "=".
 */
#include "update_check/update_list.h"

#include "platform/text.h"

namespace {

std::string CutEntry(std::string_view entry) {
  // Only long entries pay for the conversion.
  if (entry.size() <= kMaxFileEntryChars) return std::string(entry);
  std::u16string wide = platform::Utf8ToUtf16(entry);
  if (wide.size() > kMaxFileEntryChars) {
    size_t n = kMaxFileEntryChars;
    // Never split a surrogate pair.
    if (wide[n - 1] >= 0xD800 && wide[n - 1] <= 0xDBFF) --n;
    wide.resize(n);
  }
  return platform::Utf16ToUtf8(wide);
}

}  // namespace

void ParseFilesSection(std::string_view buffer, VersionFiles& files) {
  size_t pos = 0;
  while (pos < buffer.size()) {
    size_t end = buffer.find('\0', pos);
    if (end == std::string_view::npos) end = buffer.size();
    std::string_view raw = buffer.substr(pos, end - pos);
    if (raw.empty()) break;  // the second zero of the pair ends the section
    std::string entry = CutEntry(raw);
    size_t eq = entry.find('=');
    if (eq != std::string::npos && eq > 0) files[entry.substr(0, eq)] = entry.substr(eq + 1);
    pos = end + 1;
  }
}

std::string SectionBuffer(const std::vector<std::string>& entries) {
  std::string out;
  for (const std::string& e : entries) {
    out += e;
    out += '\0';
  }
  // The extra zero makes the buffer end in two zeros; ParseFilesSection stops at that empty entry.
  out += '\0';
  return out;
}
