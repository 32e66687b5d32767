// Profile functions: the Windows calls themselves. Wide uses the W family,
// Ansi the A family with the program's UTF-8 converted to the ANSI code page.
#include "platform/ini.h"
#include "platform/ini_text.h"
#include "platform/text.h"
#include "platform/win/wide.h"

#include <windows.h>

namespace platform {
namespace {

// Splits a double-NUL-terminated list of `n` units into its strings.
template <typename Char, typename Conv>
std::vector<std::string> SplitList(const Char* buf, size_t n, Conv conv) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i < n; ++i) {
    if (buf[i] == 0) {
      if (i == start) break;
      out.push_back(conv(buf + start, i - start));
      start = i + 1;
    }
  }
  if (start < n) out.push_back(conv(buf + start, n - start));
  return out;
}

std::string FromWide(const wchar_t* p, size_t n) { return win::Narrow(std::wstring_view(p, n)); }
std::string FromAnsi(const char* p, size_t n) { return AnsiToUtf8(std::string_view(p, n)); }

}  // namespace

std::string IniReadString(std::string_view file, std::string_view section, std::string_view key,
                          std::string_view def, size_t buffer_chars, IniEncoding enc) {
  if (buffer_chars == 0) return {};
  DWORD size = static_cast<DWORD>(buffer_chars);
  if (enc == IniEncoding::Wide) {
    std::wstring buf(buffer_chars, L'\0');
    DWORD n = GetPrivateProfileStringW(win::Widen(section).c_str(), win::Widen(key).c_str(),
                                       win::Widen(def).c_str(), buf.data(), size,
                                       win::Widen(file).c_str());
    return FromWide(buf.data(), n);
  }
  std::string buf(buffer_chars, '\0');
  DWORD n = GetPrivateProfileStringA(Utf8ToAnsi(section).c_str(), Utf8ToAnsi(key).c_str(),
                                     Utf8ToAnsi(def).c_str(), buf.data(), size,
                                     Utf8ToAnsi(file).c_str());
  return FromAnsi(buf.data(), n);
}

std::vector<std::string> IniReadSection(std::string_view file, std::string_view section,
                                        size_t buffer_chars, IniEncoding enc) {
  if (buffer_chars == 0) return {};
  DWORD size = static_cast<DWORD>(buffer_chars);
  if (enc == IniEncoding::Wide) {
    std::wstring buf(buffer_chars, L'\0');
    DWORD n = GetPrivateProfileSectionW(win::Widen(section).c_str(), buf.data(), size,
                                        win::Widen(file).c_str());
    return SplitList(buf.data(), n, FromWide);
  }
  std::string buf(buffer_chars, '\0');
  DWORD n = GetPrivateProfileSectionA(Utf8ToAnsi(section).c_str(), buf.data(), size,
                                      Utf8ToAnsi(file).c_str());
  return SplitList(buf.data(), n, FromAnsi);
}

bool IniWriteString(std::string_view file, std::string_view section, std::string_view key,
                    std::optional<std::string_view> value, IniEncoding enc) {
  // A line break in a name or value would plant other keys in the file.
  if (!ini::WritableText(section) || !ini::WritableText(key) ||
      (value && !ini::WritableText(*value))) {
    return false;
  }
  if (enc == IniEncoding::Wide) {
    std::wstring v = value ? win::Widen(*value) : std::wstring();
    return WritePrivateProfileStringW(win::Widen(section).c_str(), win::Widen(key).c_str(),
                                      value ? v.c_str() : nullptr,
                                      win::Widen(file).c_str()) != FALSE;
  }
  std::string v = value ? Utf8ToAnsi(*value) : std::string();
  return WritePrivateProfileStringA(Utf8ToAnsi(section).c_str(), Utf8ToAnsi(key).c_str(),
                                    value ? v.c_str() : nullptr,
                                    Utf8ToAnsi(file).c_str()) != FALSE;
}

bool IniWriteSection(std::string_view file, std::string_view section,
                     const std::vector<std::string>& entries, IniEncoding enc) {
  if (!ini::WritableText(section)) return false;
  for (const std::string& e : entries) {
    if (!ini::WritableText(e) || e.empty()) return false;
  }
  if (enc == IniEncoding::Wide) {
    std::wstring list;
    for (const std::string& e : entries) list += win::Widen(e) + L'\0';
    list += L'\0';
    return WritePrivateProfileSectionW(win::Widen(section).c_str(), list.c_str(),
                                       win::Widen(file).c_str()) != FALSE;
  }
  std::string list;
  for (const std::string& e : entries) list += Utf8ToAnsi(e) + '\0';
  list += '\0';
  return WritePrivateProfileSectionA(Utf8ToAnsi(section).c_str(), list.c_str(),
                                     Utf8ToAnsi(file).c_str()) != FALSE;
}

bool IniDeleteSection(std::string_view file, std::string_view section, IniEncoding enc) {
  if (!ini::WritableText(section)) return false;
  if (enc == IniEncoding::Wide) {
    return WritePrivateProfileStringW(win::Widen(section).c_str(), nullptr, nullptr,
                                      win::Widen(file).c_str()) != FALSE;
  }
  return WritePrivateProfileStringA(Utf8ToAnsi(section).c_str(), nullptr, nullptr,
                                    Utf8ToAnsi(file).c_str()) != FALSE;
}

}  // namespace platform
