#include "platform/safe_path.h"

#include <array>
#include <cctype>
#include <string>

namespace platform {
namespace {

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Windows opens these names as devices in every folder, with any extension.
bool IsDeviceName(std::string_view part) {
  std::string stem = Upper(part.substr(0, part.find('.')));
  static const std::array<const char*, 4> kFixed = {"CON", "PRN", "AUX", "NUL"};
  for (const char* d : kFixed) {
    if (stem == d) return true;
  }
  if (stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
      stem[3] >= '1' && stem[3] <= '9') {
    return true;
  }
  return stem == "CONIN$" || stem == "CONOUT$";
}

bool SafePart(std::string_view part) {
  if (part.empty() || part == "." || part == "..") return false;
  for (char ch : part) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) return false;
    if (ch == ':' || ch == '<' || ch == '>' || ch == '"' || ch == '|' || ch == '?' || ch == '*') {
      return false;
    }
  }
  // Windows drops trailing blanks and dots, so "a." would name "a".
  if (part.back() == ' ' || part.back() == '.') return false;
  return !IsDeviceName(part);
}

}  // namespace

bool IsSafeRelativePath(std::string_view name) {
  if (name.empty() || name.size() > 240) return false;
  size_t start = 0;
  for (;;) {
    size_t sep = name.find_first_of("\\/", start);
    std::string_view part =
        name.substr(start, sep == std::string_view::npos ? std::string_view::npos : sep - start);
    if (!SafePart(part)) return false;  // also refuses a leading or doubled separator
    if (sep == std::string_view::npos) return true;
    start = sep + 1;
  }
}

}  // namespace platform
