/*
 * Holds pure parsing and choice rules for the connect controls. Strict readers check the IPv4
 * addresses and port cells the service sends. Protocols are looked up by name, and further rules
 * pick the protocol and route mode offered for a selected node. ReadPort and IsDottedIPv4 rest on
 * AllDigits, whose digit cap keeps ToInt within an int.
 */
#include "mainwnd/protocol_tables.h"

#include "mainwnd/node_list_model.h"

namespace {

// Decimal digits only, at least one, no more than `maxDigits`.
bool AllDigits(std::string_view s, size_t maxDigits) {
  if (s.empty() || s.size() > maxDigits) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

int ToInt(std::string_view s) {
  int v = 0;
  // Expects digits only. Callers check with AllDigits first, and its 5-digit limit keeps the value
  // below 100000.
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

std::optional<int> ReadPort(std::string_view s) {
  if (!AllDigits(s, 5)) return std::nullopt;
  const int v = ToInt(s);
  // Five digits allow up to 99999; this range check rejects 0 and anything above 65535.
  if (v < 1 || v > 65535) return std::nullopt;
  return v;
}

bool ContainsChina(std::string_view area) { return area.find("中国") != std::string_view::npos; }

// Whether `list` ("A|B|C") names `name`. The list is matched by whole names:
// "IPSEC|SSTP" must not hide a protocol whose name is part of another.
bool ListNames(std::string_view list, std::string_view name) {
  size_t at = 0;
  // Using <= also reads the segment after a trailing '|', and an empty list counts as one empty
  // segment. For "IPSEC|SSTP" the segments are "IPSEC" and "SSTP", so "SST" is not found.
  while (at <= list.size()) {
    size_t stop = list.find('|', at);
    if (stop == std::string_view::npos) stop = list.size();
    if (list.substr(at, stop - at) == name) return true;
    at = stop + 1;
  }
  return false;
}

}  // namespace

int ProtocolIndexOf(std::string_view name) {
  for (int i = 0; i < kNoProtocol; ++i)
    if (name == ProtocolNames[i]) return i;
  return -1;
}

bool IsRouteModeName(std::string_view name) {
  return name == "route_ipscope" || name == "route_global" || name == "route_domain";
}

bool IsDottedIPv4(std::string_view text) {
  int parts = 0;
  size_t at = 0;
  while (true) {
    size_t stop = text.find('.', at);
    const bool last = stop == std::string_view::npos;
    if (last) stop = text.size();
    const std::string_view part = text.substr(at, stop - at);
    // Empty parts fail here, so "1..2.3" and a trailing '.' are rejected.
    if (!AllDigits(part, 3)) return false;
    if (part.size() > 1 && part[0] == '0') return false;
    if (ToInt(part) > 255) return false;
    ++parts;
    if (last) break;
    // A fifth part fails here: for "1.2.3.4.5", parts reaches 4 while a '.' is still ahead.
    if (parts == 4) return false;
    at = stop + 1;
  }
  return parts == 4;
}

std::optional<PortCell> ParsePortCell(std::string_view text) {
  const size_t dash = text.find('-');
  if (dash == std::string_view::npos) {
    auto p = ReadPort(text);
    if (!p) return std::nullopt;
    return PortCell{*p, *p};
  }
  auto low = ReadPort(text.substr(0, dash));
  auto high = ReadPort(text.substr(dash + 1));
  // "-5" and "1-2-3" fail because one side is empty or not all digits; "20-10" fails the order
  // check.
  if (!low || !high || *low > *high) return std::nullopt;
  return PortCell{*low, *high};
}

int PickPort(const PortCell& cell, unsigned random) {
  if (cell.high <= cell.low) return cell.low;
  // For 10000-20000 and random 12345: 12345 % 10000 = 2345, giving port 12345.
  return cell.low + static_cast<int>(random % static_cast<unsigned>(cell.high - cell.low));
}

OfferedChoice OfferedProtocolsFor(std::string_view connType, std::string_view unsupported,
                                  std::string_view current) {
  OfferedChoice out;
  bool first = true;
  for (const ConnectTypeEntry& e : ParseConnectType(connType)) {
    // Only names we can dial: a cell from the service never reaches a
    // connector under a name we do not know.
    if (ProtocolIndexOf(e.name) < 0) continue;
    if (ListNames(unsupported, e.name)) continue;
    // While `first` is still true, nothing has been offered yet, so this name becomes the default
    // choice.
    if (first) out.chosen = e.name;
    first = false;
    out.offered.push_back(e.name);
  }
  out.offered.push_back(kAutoName);
  if (first) out.chosen = kAutoName;
  // A non-empty `current` that is offered, "AUTO" included, overrides the default.
  for (const std::string& n : out.offered)
    if (!current.empty() && n == current) out.chosen = n;
  return out;
}

std::optional<RouteChoice> RouteChoiceFor(std::string_view notification, std::string_view area) {
  RouteChoice c;
  if (!area.empty()) c.areaAtChoice = std::string(area);
  if (notification == "route_ipscope") {
    // An empty area leaves areaAtChoice unset and gives mode 0.
    c.mode = !area.empty() && ContainsChina(area) ? 1 : 0;
  } else if (notification == "route_global") {
    c.mode = 2;
  } else if (notification == "route_domain") {
    c.mode = 3;
  } else {
    return std::nullopt;
  }
  return c;
}

int RouteModeForNode(std::string_view area, int current, int pref, std::string_view areaAtChoice) {
  // For a node whose area contains "中国", the current mode is kept only when 1 was last chosen;
  // otherwise the mode becomes 2.
  if (ContainsChina(area)) return pref == 1 ? current : 2;
  // Elsewhere, the current mode is kept only when 2 was last chosen for an area outside "中国".
  // Every other case falls back to 0, so a 1 chosen for such a node does not carry over.
  if (pref == 2 && !areaAtChoice.empty() && !ContainsChina(areaAtChoice)) return current;
  return 0;
}
