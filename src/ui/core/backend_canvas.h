#pragma once
// Drawing contract of a back end: the surface of one paint pass.
//
// Coordinates are layout pixels in the window's client area. A back end
// scales them for the display (GTK: the widget's scale factor through
// cairo; Win32: the program is DPI-unaware by its manifest, so Windows
// scales the whole window) so the library never sees device pixels.
//
// Clipping: every call draws only inside the intersection of the clips
// pushed so far (none pushed: the whole window). PushClip and PopClip pair
// up within one pass.
//
// Images: the library resolves image attributes itself (file, source, dest,
// nine-slice corners, mask colour, fade, control states) and hands the back
// end decoded pixels with a source and a destination rectangle; the back end
// only blits. `file` names the decoded image so a back end may keep a native
// copy of it (the pixels of one file never change).
//
// Threads: the thread running the paint pass.
#include <cstdint>
#include <string>

#include "ui/skin/image.h"
#include "ui/core/types.h"

namespace ui {

struct FontSpec {
  std::string name;
  int size = 12;
  bool bold = false;
  bool italic = false;
  bool underline = false;
};

struct BitmapDraw {
  const Image* image = nullptr;  // RGBA, straight (not premultiplied) alpha
  const std::string* file = nullptr;
  Rect source;     // part of the image, in image pixels
  Rect dest;       // client rectangle the source is scaled into
  int alpha = 255; // constant opacity on top of the image's own alpha
};

class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual void FillRect(const Rect& r, Color c) = 0;
  virtual void DrawRectOutline(const Rect& r, int width, Color c) = 0;
  virtual void DrawBitmap(const BitmapDraw& draw) = 0;
  // `align`: TextAlign bits of control.h; single-line text is ellipsised at
  // the right edge, other text wraps at word boundaries.
  virtual void DrawString(const Rect& r, const std::string& utf8, const FontSpec& font, Color c,
                          uint32_t align) = 0;
  // Size of `utf8` on one line in `font`.
  virtual Size MeasureText(const std::string& utf8, const FontSpec& font) = 0;
  virtual void PushClip(const Rect& r) = 0;
  virtual void PopClip() = 0;
};

}  // namespace ui
