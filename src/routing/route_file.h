#pragma once
// The static-route files (.tem) of the route sets, one route per line:
//   ADD <dest> MASK <mask> <gateway> [METRIC <metric>] [IF <interface>]
//   REMOVE <dest> MASK <mask> <gateway> [METRIC <metric>] [IF <interface>]
// Keywords in any letter case; <gateway>, <metric> and <interface> may be
// "default" (for the gateway and interface: those of the current default
// route). Blank lines are skipped. Every field is checked: dotted IPv4
// addresses, a contiguous mask, decimal numbers. Any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct RouteEntry {
  bool add = true;                         // ADD or REMOVE
  std::uint32_t dest = 0;                  // host order, host bits cleared
  int prefixLength = 0;                    // from the mask
  std::optional<std::uint32_t> gateway;    // nullopt: the default route's
  std::optional<std::uint32_t> metric;     // nullopt: none given
  std::optional<std::uint32_t> ifIndex;     // interface index; nullopt: the default route's
};

struct RouteFile {
  std::vector<RouteEntry> entries;
  int errorLine = 0;  // 1-based line of the first bad line; 0 when all are good
  std::string error;  // what is wrong with it
};

RouteFile ParseRouteFile(std::string_view text);

// The prefix length of a contiguous mask, or nullopt.
std::optional<int> MaskPrefixLength(std::uint32_t mask);
