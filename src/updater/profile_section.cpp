/*
 * Reads a section of update.ini as one comma-joined text, splits it back into name/value pairs,
 * and joins a download base with a file name into a URL.
 */
#include "updater/profile_section.h"

#include "platform/fs.h"
#include "platform/ini.h"

std::string getProfileSection(const std::string& section, const std::string& file) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(platform::U8Path(file), ec);
  if (ec) return "";
  // A buffer as large as the file holds every entry the file can have.
  std::vector<std::string> entries = platform::IniReadSection(
      file, section, static_cast<size_t>(size) + 2, platform::IniEncoding::Ansi);
  std::string out;
  for (const std::string& e : entries) {
    if (!out.empty()) out += ',';
    out += e;
  }
  return out;
}

std::optional<ProfilePairs> ProfileSectionToArray(std::string_view text) {
  ProfilePairs pairs;
  if (text.empty()) return pairs;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    std::string_view piece =
        text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    size_t eq = piece.find('=');
    // Example: "a=1,b" fails at piece "b"; "a=1,b=2=3" gives (b, "2=3"), since only the first "="
    // splits.
    if (eq == std::string_view::npos) return std::nullopt;
    pairs.emplace_back(std::string(piece.substr(0, eq)), std::string(piece.substr(eq + 1)));
    if (comma == std::string_view::npos) return pairs;
    start = comma + 1;
  }
}

std::string JoinUpdateUrl(std::string_view base, std::string_view name) {
  std::string b(base), n(name);
  for (char& c : n) {
    if (c == '\\') c = '/';
  }
  while (!b.empty() && b.back() == '/') b.pop_back();
  size_t lead = n.find_first_not_of('/');
  n.erase(0, lead == std::string::npos ? n.size() : lead);
  return b + "/" + n;
}

bool IsKnownLanguageCode(std::string_view code) {
  return code == "eng" || code == "chs" || code == "cht";
}
