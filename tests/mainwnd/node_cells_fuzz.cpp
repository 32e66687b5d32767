// What the connect controls take from a node under arbitrary bytes (first
// line the "connecttype" text, second the address): only known protocol
// names are offered, a port cell that passes is a real port or range, an
// address that passes is a plain dotted quad.
#include <cstddef>
#include <cstdint>
#include <string>

#include "mainwnd/node_list_model.h"
#include "mainwnd/protocol_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string in(reinterpret_cast<const char*>(data), size);
  const size_t nl = in.find('\n');
  const std::string connType = in.substr(0, nl);
  const std::string ip = nl == std::string::npos ? std::string() : in.substr(nl + 1);

  for (const char* unsupported : {"", "IPSEC|SSTP"}) {
    const OfferedChoice c = OfferedProtocolsFor(connType, unsupported, "L2TP");
    if (c.offered.empty() || c.offered.back() != "AUTO") __builtin_trap();
    bool chosenOffered = false;
    for (size_t i = 0; i < c.offered.size(); ++i) {
      chosenOffered = chosenOffered || c.offered[i] == c.chosen;
      if (i + 1 == c.offered.size()) break;
      if (ProtocolIndexOf(c.offered[i]) < 0) __builtin_trap();
      if (*unsupported && (c.offered[i] == "IPSEC" || c.offered[i] == "SSTP")) __builtin_trap();
    }
    if (!chosenOffered) __builtin_trap();
  }

  for (const ConnectTypeEntry& e : ParseConnectType(connType)) {
    const auto cell = ParsePortCell(e.value);
    if (!cell) continue;
    if (cell->low < 1 || cell->low > cell->high || cell->high > 65535) __builtin_trap();
    for (char ch : e.value)
      if ((ch < '0' || ch > '9') && ch != '-') __builtin_trap();
    for (unsigned r : {0u, 1u, 65535u, 4294967295u}) {
      const int port = PickPort(*cell, r);
      if (port < cell->low || (cell->high > cell->low && port >= cell->high)) __builtin_trap();
    }
  }

  if (IsDottedIPv4(ip)) {
    if (ip.size() > 15 || InetAddr(ip) == kInetNone) __builtin_trap();
    for (char ch : ip)
      if ((ch < '0' || ch > '9') && ch != '.') __builtin_trap();
  }
  return 0;
}
