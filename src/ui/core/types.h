#pragma once
// Plain geometry and colour types of the UI library. Values only; any thread.
#include <cstdint>

namespace ui {

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  int cx = 0;
  int cy = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// Half-open rectangle: right and bottom are just outside, as on Win32.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  Point Center() const { return {left + Width() / 2, top + Height() / 2}; }
  Rect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
  // Shrinks by the four margins of m (each side by the matching field).
  Rect Deflate(const Rect& m) const {
    return {left + m.left, top + m.top, right - m.right, bottom - m.bottom};
  }
  Rect Intersect(const Rect& o) const;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Four small distances (paddings, insets) in 8 bytes; rows of controls stay
// small this way. Values beyond the int16 range are clamped.
struct PackedRect {
  int16_t left = 0;
  int16_t top = 0;
  int16_t right = 0;
  int16_t bottom = 0;
  static PackedRect From(const Rect& r);
  Rect ToRect() const { return {left, top, right, bottom}; }
};

// 0xAARRGGBB; 0 means "not set" for optional colours.
using Color = uint32_t;

}  // namespace ui
