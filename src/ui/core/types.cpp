/*
 * Clamps a Rect's edges into the int16 fields of PackedRect, and intersects two rectangles.
 */
#include "ui/core/types.h"

#include <algorithm>

namespace ui {

namespace {
int16_t Clamp16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }
}  // namespace

PackedRect PackedRect::From(const Rect& r) {
  return {Clamp16(r.left), Clamp16(r.top), Clamp16(r.right), Clamp16(r.bottom)};
}

Rect Rect::Intersect(const Rect& o) const {
  Rect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
         std::min(bottom, o.bottom)};
  // Disjoint inputs give inverted edges, so any empty result becomes the all-zero rectangle.
  if (r.IsEmpty()) return {};
  return r;
}

}  // namespace ui
