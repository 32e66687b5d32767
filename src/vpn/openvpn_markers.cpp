#include "vpn/openvpn_markers.h"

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

}  // namespace openvpn
