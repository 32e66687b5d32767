#include "platform/system_info.h"

#include <string>

namespace platform {

std::uint32_t LocaleIdFromPosixLocale(std::string_view locale) {
  // Language and territory only: "zh_TW.UTF-8@x" -> "zh_tw".
  std::string tag;
  for (char c : locale) {
    if (c == '.' || c == '@') break;
    if (c == '-') c = '_';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    tag += c;
  }
  if (tag == "zh_tw" || tag == "zh_hk") return 1028;
  if (tag == "zh_cn" || tag == "zh_sg" || tag == "zh") return 2052;
  return 1033;
}

}  // namespace platform
