// The client.ovpn edits and the address and port checks on any input. The
// first byte picks the protocol number; the rest is the template, and also
// serves as address and port text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "vpn/openvpn_config.h"
#include "vpn/openvpn_markers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int vpnType = data[0] % 10;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool ip = openvpn::IsDottedIpv4(rest);
  const bool port = openvpn::IsPortNumber(rest);
  if (ip && port) std::abort();  // no text is both
  std::string out = openvpn::EditClientConfig(std::string(rest), vpnType, "10.0.0.1", "1194");
  // The edits add at most the filled-in values and one ';' per commented option.
  if (out.size() > rest.size() + 64) std::abort();
  openvpn::MarkerScanner scanner;
  for (size_t at = 0; at < rest.size(); at += 7) {
    scanner.Feed(rest.substr(at, 7));
    scanner.Seen("Initialization Sequence Completed");
  }
  return 0;
}
