#include "shell/language.h"

#include <map>

#include "platform/ini.h"
#include "platform/ini_text.h"
#include "platform/text.h"
#include "shell/paths.h"

namespace {
// The profile functions hand back at most this much of section "String";
// entries past the cut are lost, as they always were.
constexpr size_t kSectionChars = 40960;
// Each entry is copied into a buffer of 1024 characters.
constexpr size_t kEntryChars = 1023;

struct LanguageState {
  std::string code;
  std::string file;
  std::map<std::string, std::string, std::less<>> table;
};

LanguageState& State() {
  static LanguageState& s = *new LanguageState;
  return s;
}

// Cuts UTF-8 text to at most `units` UTF-16 code units, never inside a
// character.
std::string CutToUtf16Units(const std::string& text, size_t units) {
  if (text.size() <= units) return text;  // UTF-8 is never shorter in units
  std::u16string wide = platform::Utf8ToUtf16(text);
  if (wide.size() <= units) return text;
  size_t n = units;
  if (n > 0 && wide[n - 1] >= 0xD800 && wide[n - 1] <= 0xDBFF) --n;
  return platform::Utf16ToUtf8(std::u16string_view(wide).substr(0, n));
}

// A language code names a file in the language folder and nothing else.
bool IsPlainCode(const std::string& code) {
  return code.find_first_of("/\\:") == std::string::npos && code.find("..") == std::string::npos;
}
}  // namespace

std::string LanguageForLocale(unsigned long lcid) {
  if (lcid == 1028) return "cht";
  if (lcid == 2052) return "chs";
  return "eng";
}

namespace {
// Fills the table from the entries of section "String".
void FillTable(LanguageState& s, const std::vector<std::string>& entries) {
  for (const std::string& raw : entries) {
    const std::string entry = CutToUtf16Units(raw, kEntryChars);
    const size_t eq = entry.find('=');
    std::string id = eq == std::string::npos ? entry : entry.substr(0, eq);
    std::string text = eq == std::string::npos ? entry : entry.substr(eq + 1);
    s.table.emplace(std::move(id), std::move(text));  // the first entry of an id stays
  }
}

// Sets the code and file and empties the table; false for a code that names
// no file in the language folder.
bool StartLoad(LanguageState& s, const std::string& code) {
  s.code = code;
  s.file = LanguageDir() + code + ".lng";
  s.table.clear();
  return IsPlainCode(code);
}
}  // namespace

void LoadLanguage(const std::string& code) {
  LanguageState& s = State();
  if (!StartLoad(s, code)) return;
  FillTable(s, platform::IniReadSection(s.file, "String", kSectionChars));
}

void LoadLanguageFromText(const std::string& code, std::string_view fileBytes) {
  LanguageState& s = State();
  if (!StartLoad(s, code)) return;
  FillTable(s, platform::ini::ReadSection(platform::ini::Decode(fileBytes).text, "String",
                                          kSectionChars, platform::ini::Unit::Utf16));
}

std::string GetLangText(std::string_view id) {
  const LanguageState& s = State();
  auto it = s.table.find(id);
  return it == s.table.end() ? std::string(id) : it->second;
}

std::string CurrentLanguage() { return State().code; }
std::string CurrentLanguageFile() { return State().file; }
