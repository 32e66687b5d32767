#pragma once
// Resolves an image attribute (see ParseImageSpec) against the current skin
// and draws it with Canvas::DrawBitmap: the source part, the destination
// inside the control, nine-slice corners, the mask colour and the fade.
// Decoded images come from the skin's cache; masked copies are cached here.
// UI threads (the caches are locked).
#include <string_view>

#include "ui/core/backend_canvas.h"
#include "ui/core/types.h"

namespace ui {

// Draws `attr` into `box` (the control's rectangle). When `visible` is given
// only that part of the destination is drawn and the source is cropped to
// match (a progress bar's fill shows the filled share of its image, not the
// whole image squeezed). False when the attribute names no drawable image.
bool DrawImageAttr(Canvas& canvas, const Rect& box, std::string_view attr,
                   const Rect* visible = nullptr);

}  // namespace ui
