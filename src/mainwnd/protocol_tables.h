#pragma once
// The protocol and route-mode tables of the connect controls, and the checks
// every value from the service passes before it reaches a connector. Pure;
// any thread.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Protocol names by ProtocolIndex; the index is the connector's VPN_TYPE.
// The names are also the protocol chooser's entries and the hidden port
// labels of a node row.
inline constexpr int kProtocolCount = 9;
inline constexpr int kNoProtocol = 8;
inline constexpr std::array<const char*, kProtocolCount> ProtocolNames = {
    "PPTP", "L2TP", "OVPN-UDP", "OVPN-TCP", "OVPN-UDP+", "OVPN-TCP+", "IPSEC", "SSTP", "NULL"};
// What "curtype" puts between a protocol's text and the AUTO mark during an
// automatic attempt; "" for "NULL".
inline constexpr std::array<const char*, kProtocolCount> kAutoMarkSeparators = {
    "(", "(", "(", "(", "(", "(", " (", " (", ""};

// Route-mode text ids by RouteMode. 0 and 1 are both the address-scope mode
// (1: chosen while a node in China was selected).
inline constexpr int kRouteModeCount = 5;
inline constexpr int kNoRouteMode = 4;
inline constexpr std::array<const char*, kRouteModeCount> RouteModeNames = {
    "route_ipscope", "route_ipscope", "route_global", "route_domain", "NULL"};

inline constexpr const char* kAutoName = "AUTO";

// The index of a dialable protocol name ("PPTP" ... "SSTP"), or -1 (also for
// "NULL" and "AUTO").
int ProtocolIndexOf(std::string_view name);

// The route-mode notifications the route chooser sends.
bool IsRouteModeName(std::string_view name);

// A dotted IPv4 address as the service must send it: four decimal parts
// 0..255, no signs, no spaces, no leading zeros beyond a lone "0". Stricter
// than inet_addr on purpose: the text goes into a configuration file and a
// command line.
bool IsDottedIPv4(std::string_view text);

// A node's port cell: a port "443" or a range "10000-20000" of decimal
// ports 1..65535 with low <= high.
struct PortCell {
  int low = 0;
  int high = 0;
};
std::optional<PortCell> ParsePortCell(std::string_view text);
// The port to use: low when the range is one port, else
// low + random % (high - low), so high itself is never chosen.
int PickPort(const PortCell& cell, unsigned random);

// What a node offers, worked out when it is selected.
struct OfferedChoice {
  // The node's protocols in its "connecttype" order, minus unknown names and
  // those in `unsupported`, then "AUTO".
  std::vector<std::string> offered;
  // The protocol to apply: `current` when it is offered, else the first
  // offered one; "AUTO" when the node offers none.
  std::string chosen;
};
// `connType` is the row's "conn_type" text; `unsupported` names protocols
// joined by "|"; `current` is CurrentProtocolName.
OfferedChoice OfferedProtocolsFor(std::string_view connType, std::string_view unsupported,
                                  std::string_view current);

// The route mode a route-chooser notification gives, with the area to
// remember for it. `area` is SelectedNodeArea.
struct RouteChoice {
  int mode = 0;
  std::optional<std::string> areaAtChoice;  // nullopt: RouteAreaAtChoice unchanged
};
std::optional<RouteChoice> RouteChoiceFor(std::string_view notification, std::string_view area);
// The route mode after a node of `area` was selected, from the current mode,
// the mode last chosen (`pref`) and the area it was chosen for.
int RouteModeForNode(std::string_view area, int current, int pref, std::string_view areaAtChoice);
