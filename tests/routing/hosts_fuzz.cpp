// The hosts rewrite and the binding-list reorder take whatever the system
// files hold: the entry always ends the text once, and the list keeps its
// length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/process.h"
#include "routing/hosts_entry.h"
#include "routing/ipsec_policy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string entry = "10.0.0.1 vpn.volan.example";
  std::string out = HostsWithEntry(text, "10.0.0.1", "vpn.volan.example");
  if (out.size() < entry.size() || out.compare(out.size() - entry.size(), entry.size(), entry))
    std::abort();
  if (out.find("vpn.volan.example") != out.size() - std::string_view("vpn.volan.example").size())
    std::abort();
  std::string list = ReorderBindList(text);
  if (!list.empty() && list.size() != text.size()) std::abort();
  platform::SplitCommandLine(text);
  return 0;
}
