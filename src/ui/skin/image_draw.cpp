/*
 * Draws a skin image attribute. DrawImageAttr parses it, takes the decoded image from the current
 * skin, swaps in a cached copy with the mask colour made transparent, and clips the source and the
 * destination. It then hands Blit either one piece or nine slices, and Blit crops each piece to
 * the visible rectangle before one DrawBitmap call.
 */
#include "ui/skin/image_draw.h"

#include <map>
#include <memory>
#include <mutex>

#include "ui/skin/image.h"
#include "ui/skin/skin_package.h"

namespace ui {
namespace {

// The weak pointer tells whether a cached key's address still belongs to the same image; a new
// image at a freed address does not match.
struct MaskedEntry {
  std::weak_ptr<const Image> from;
  std::shared_ptr<const Image> masked;
};

// The image with pixels of the mask colour made transparent, made once.
std::shared_ptr<const Image> Masked(const std::shared_ptr<const Image>& img, Color mask) {
  static std::mutex& lock = *new std::mutex;
  static auto& cache = *new std::map<std::pair<const Image*, Color>, MaskedEntry>;
  const auto key = std::make_pair(img.get(), mask);
  {
    std::lock_guard<std::mutex> hold(lock);
    auto it = cache.find(key);
    if (it != cache.end() && it->second.from.lock() == img) return it->second.masked;
  }
  // Built outside the lock, so two threads may both build a copy; the later store replaces the
  // earlier one.
  auto out = std::make_shared<Image>(*img);
  // Only the RGB bytes of the 0xAARRGGBB mask are compared; matching pixels get alpha 0.
  const uint8_t r = (mask >> 16) & 0xFF, g = (mask >> 8) & 0xFF, b = mask & 0xFF;
  for (size_t i = 0; i + 3 < out->rgba.size(); i += 4) {
    if (out->rgba[i] == r && out->rgba[i + 1] == g && out->rgba[i + 2] == b) out->rgba[i + 3] = 0;
  }
  std::lock_guard<std::mutex> hold(lock);
  cache[key] = MaskedEntry{img, out};
  return out;
}

// One piece: `src` scaled into `dst`, then cut to `visible` with the source
// cut in proportion.
void Blit(Canvas& canvas, const Image& img, const std::string& file, Rect src, Rect dst, int alpha,
          const Rect* visible) {
  if (src.IsEmpty() || dst.IsEmpty()) return;
  if (visible) {
    const Rect cut = dst.Intersect(*visible);
    if (cut.IsEmpty()) return;
    // For example, src {0,0,200,20} drawn to dst {10,0,110,10} with visible {10,0,60,10} gives sx
    // = 2. The right source edge moves in by (110-60)*2 = 100, giving {0,0,100,20}.
    const double sx = static_cast<double>(src.Width()) / dst.Width();
    const double sy = static_cast<double>(src.Height()) / dst.Height();
    src = {src.left + static_cast<int>((cut.left - dst.left) * sx + 0.5),
           src.top + static_cast<int>((cut.top - dst.top) * sy + 0.5),
           src.right - static_cast<int>((dst.right - cut.right) * sx + 0.5),
           src.bottom - static_cast<int>((dst.bottom - cut.bottom) * sy + 0.5)};
    dst = cut;
    if (src.IsEmpty()) return;
  }
  BitmapDraw d;
  d.image = &img;
  d.file = &file;
  d.source = src;
  d.dest = dst;
  d.alpha = alpha;
  canvas.DrawBitmap(d);
}

}  // namespace

bool DrawImageAttr(Canvas& canvas, const Rect& box, std::string_view attr, const Rect* visible) {
  const ImageSpec look = ParseImageSpec(attr);
  if (look.file.empty() || look.fade == 0) return false;
  std::shared_ptr<const Image> img = CurrentSkin()->CachedImage(look.file);
  if (!img || img->width <= 0 || img->height <= 0) return false;
  if (look.mask != 0) img = Masked(img, look.mask);
  const Rect whole{0, 0, img->width, img->height};
  // A source reaching outside the image is cut to it; dest is relative to the box and is cut to
  // the box.
  const Rect src = look.source.IsEmpty() ? whole : look.source.Intersect(whole);
  Rect dst = look.dest.IsEmpty() ? box : look.dest.Offset(box.left, box.top).Intersect(box);
  if (src.IsEmpty() || dst.IsEmpty()) return false;
  const Rect c = look.corner;
  // With no positive corner there are no slices, and the image is stretched as one piece.
  if (c.left <= 0 && c.top <= 0 && c.right <= 0 && c.bottom <= 0) {
    Blit(canvas, *img, look.file, src, dst, look.fade, visible);
    return true;
  }
  // Nine slices: corners keep their size, edges stretch one way, the middle both.
  const int sx[4] = {src.left, src.left + c.left, src.right - c.right, src.right};
  const int sy[4] = {src.top, src.top + c.top, src.bottom - c.bottom, src.bottom};
  const int dx[4] = {dst.left, dst.left + c.left, dst.right - c.right, dst.right};
  const int dy[4] = {dst.top, dst.top + c.top, dst.bottom - c.bottom, dst.bottom};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      Blit(canvas, *img, look.file, {sx[col], sy[row], sx[col + 1], sy[row + 1]},
           {dx[col], dy[row], dx[col + 1], dy[row + 1]}, look.fade, visible);
    }
  }
  return true;
}

}  // namespace ui
