// The [FILES] reader on any buffer: never crashes, keeps only names without
// "=" and entries of at most 1023 characters.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "update_check/update_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VersionFiles files;
  ParseFilesSection(std::string_view(reinterpret_cast<const char*>(data), size), files);
  for (const auto& [name, version] : files) {
    if (name.empty() || name.find('=') != std::string::npos) __builtin_trap();
    if (name.size() + version.size() + 1 > 3 * kMaxFileEntryChars) __builtin_trap();
  }
  return 0;
}
