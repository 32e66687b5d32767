#include "vpn/openvpn_markers.h"

#include <algorithm>

namespace openvpn {

void MarkerScanner::Feed(std::string_view piece) {
  // Keep only what a marker ending in the new piece could still need.
  const std::size_t keep = kMaxMarker - 1;
  if (window_.size() > keep) window_.erase(0, window_.size() - keep);
  fresh_ = window_.size();
  window_.append(piece);
}

bool MarkerScanner::Seen(std::string_view marker) const {
  if (marker.empty() || marker.size() > kMaxMarker) return false;
  // A match must end after fresh_, i.e. start after fresh_ - marker.size().
  std::size_t from = fresh_ >= marker.size() ? fresh_ - marker.size() + 1 : 0;
  return window_.find(marker, from) != std::string::npos;
}

void MarkerScanner::Reset() {
  window_.clear();
  fresh_ = 0;
}

std::size_t MarkerStartAtEnd(std::string_view text, std::string_view marker) {
  std::size_t longest = std::min(text.size(), marker.empty() ? 0 : marker.size() - 1);
  for (std::size_t len = longest; len > 0; --len) {
    if (text.substr(text.size() - len) == marker.substr(0, len)) return len;
  }
  return 0;
}

}  // namespace openvpn
