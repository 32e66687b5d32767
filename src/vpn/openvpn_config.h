#pragma once
// Turning "template.ovpn" into "client.ovpn": the node's address and port and
// the transport are filled in, and the options that do not suit the chosen
// variant are switched off. Pure text functions; any thread.
#include <string>
#include <string_view>

namespace openvpn {

// A dotted-quad IPv4 address: four decimal parts 0..255, no sign, no blank
// and no leading zero (some resolvers read "010" as octal).
bool IsDottedIpv4(std::string_view text);

// A port: one to five digits with a value of 1..65535.
bool IsPortNumber(std::string_view text);

// Applies the client edits for protocol number `vpnType` (2 "OVPN-UDP",
// 3 "OVPN-TCP", 4 "OVPN-UDP+", 5 "OVPN-TCP+") in this order:
//   "{ip}", "{port}", "{proto_name}"  first occurrence filled in;
//   TCP (3, 5): the "explicit-exit-notify" line is removed;
//   2, 3: the first "1" of the "use-obfs" line becomes "0";
//   TCP: "ping", "ping-exit", "hand-window" lines commented out with ";";
//   UDP (2, 4): "connect-retry", "connect-retry-max" lines commented out.
// Option edits act on the first line whose first word is the option itself,
// so a word inside another option or a comment is never touched; a missing
// option is left alone. Other numbers get only the placeholder edits.
std::string EditClientConfig(std::string text, int vpnType, std::string_view ip,
                             std::string_view port);

}  // namespace openvpn
