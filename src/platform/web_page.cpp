/*
 * Decides whether a text may be opened as a web address by checking its scheme, the start of its
 * host and every character.
 */
#include "platform/web_page.h"

#include <cctype>

namespace platform {

bool IsWebAddress(std::string_view url) {
  // Only url is lowercased, so each prefix must be written in lowercase.
  auto startsWithNoCase = [&](std::string_view prefix) {
    if (url.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
    return true;
  };
  size_t hostAt = 0;
  if (startsWithNoCase("http://"))
    hostAt = 7;
  else if (startsWithNoCase("https://"))
    hostAt = 8;
  else
    return false;
  if (hostAt >= url.size() || url[hostAt] == '/') return false;
  for (char c : url)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
  return true;
}

}  // namespace platform
