/*
 * Computes the overlap of two rectangles, giving a default Rect when they do not overlap.
 */
#include "ui/types.h"

#include <algorithm>

namespace ui {

Rect Rect::Intersect(const Rect& o) const {
  Rect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
         std::min(bottom, o.bottom)};
  if (r.IsEmpty()) return {};
  return r;
}

}  // namespace ui
