#pragma once
// Looks for OpenVPN's markers ("Initialization Sequence Completed", the auth
// prompts, ...) in output that arrives in pieces of any size. A marker split
// between two reads is still found, and found once: it counts for the piece
// in which it ends. Owned and used by one thread (the OpenVPN reader).
#include <cstddef>
#include <string>
#include <string_view>

namespace openvpn {

class MarkerScanner {
 public:
  // Takes the next piece of output; earlier pieces are kept only as far as a
  // marker could still reach back into them.
  void Feed(std::string_view piece);
  // True when `marker` (at most kMaxMarker bytes) ends inside the last piece.
  bool Seen(std::string_view marker) const;
  // Forgets everything (a new OpenVPN process).
  void Reset();

  static constexpr std::size_t kMaxMarker = 64;

 private:
  std::string window_;     // kept tail of earlier pieces, then the last piece
  std::size_t fresh_ = 0;  // where the last piece starts in window_
};

// Lines of OpenVPN 2.6 on Linux after which an attempt cannot succeed while
// OpenVPN itself would go on: the handshake fails and is retried for good
// (a silent node, an untrusted server), or OpenVPN is giving up anyway. It
// prints other lines holding "error" that leave a working tunnel alone (a
// pushed route that already exists: "sitnl_send: rtnl: generic error (-17):
// File exists"), so there only these stop it. Each is at most kMaxMarker.
inline constexpr std::string_view kLinuxFatalLines[] = {
    "TLS Error: TLS key negotiation failed to occur",
    "TLS Error: TLS handshake failed",
    "VERIFY ERROR:",
    "Cannot open TUN/TAP dev",
    "Options error:",
    "Exiting due to fatal error",
};

// The length of the longest end of `text` that begins `marker` without being
// all of it: output that may turn out to be the start of a prompt once the
// next piece arrives.
std::size_t MarkerStartAtEnd(std::string_view text, std::string_view marker);

}  // namespace openvpn
