// The work-list reader on any text: never crashes; the pairs it returns put
// together give back the text; a name that passes the name check has no
// part that climbs out of the folder or names a drive.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/safe_path.h"
#include "updater/profile_section.h"

namespace {

bool HasParentPart(const std::string& name) {
  std::string n = "/" + name + "/";
  for (char& c : n) {
    if (c == '\\') c = '/';
  }
  return n.find("/../") != std::string::npos || n.find("//") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto pairs = ProfileSectionToArray(text);
  if (!pairs) return 0;
  std::string joined;
  for (const auto& [key, value] : *pairs) {
    if (key.find(',') != std::string::npos || key.find('=') != std::string::npos) __builtin_trap();
    if (!joined.empty() || &key != &pairs->front().first) joined += ',';
    joined += key + "=" + value;
    if (platform::IsSafeRelativePath(key) && (HasParentPart(key) || key.find(':') != std::string::npos)) {
      __builtin_trap();
    }
    // One separator between base and name (the name itself may hold "//").
    const std::string base = "http://h/base/";
    std::string url = JoinUpdateUrl(base, key);
    if (url.compare(0, base.size(), base) != 0) __builtin_trap();
    if (url.size() > base.size() && url[base.size()] == '/') __builtin_trap();
  }
  if (joined != text) __builtin_trap();
  return 0;
}
