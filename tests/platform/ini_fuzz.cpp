// Fuzz target for the profile-file reader and editor: any bytes decode,
// read and edit without crashing, and a value just written reads back.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/ini_text.h"

namespace ini = platform::ini;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ini::Document doc = ini::Decode(bytes);
  (void)ini::Encode(doc);
  for (std::string_view section : {"Setting", "S", "String", ""}) {
    (void)ini::FindValue(doc.text, section, "k");
    (void)ini::CutSection(ini::SectionEntries(doc.text, section), 64, ini::Unit::Utf16);
    (void)ini::RemoveSection(doc.text, section);
    (void)ini::ReplaceSection(doc.text, section, {"a=1"});
  }
  std::string edited = ini::SetValue(doc.text, "Setting", "key", "value");
  if (ini::FindValue(edited, "Setting", "key") != "value") std::abort();
  std::string removed = ini::SetValue(edited, "Setting", "key", std::nullopt);
  (void)ini::FindValue(removed, "Setting", "key");
  return 0;
}
