// Route files come from the deployment folder: any bytes must give either
// checked entries or an error, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "routing/ipv4_text.h"
#include "routing/route_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  RouteFile f = ParseRouteFile(text);
  if (f.errorLine && !f.entries.empty()) std::abort();
  for (const RouteEntry& e : f.entries) {
    if (e.prefixLength < 0 || e.prefixLength > 32) std::abort();
    std::uint32_t hostBits = e.prefixLength == 32 ? 0 : 0xffffffffu >> e.prefixLength;
    if (e.dest & hostBits) std::abort();
    if (e.ifIndex && *e.ifIndex == 0) std::abort();
  }
  ParseIPv4(text);
  IsHostName(text);
  return 0;
}
