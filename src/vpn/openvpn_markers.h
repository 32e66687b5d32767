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

// The length of the longest end of `text` that begins `marker` without being
// all of it: output that may turn out to be the start of a prompt once the
// next piece arrives.
std::size_t MarkerStartAtEnd(std::string_view text, std::string_view marker);

}  // namespace openvpn
