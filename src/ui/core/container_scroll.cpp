// The drawn scroll bars of a scrolling container: geometry, thumb drags and
// page clicks, painting.
#include <algorithm>

#include "ui/core/backend.h"
#include "ui/core/container.h"

namespace ui {
namespace {

constexpr int kMinThumb = 16;

// Along-the-bar helpers, so one code path serves both bars.
int Start(const Rect& r, bool vertical) { return vertical ? r.top : r.left; }
int Length(const Rect& r, bool vertical) { return vertical ? r.Height() : r.Width(); }
int Along(Point p, bool vertical) { return vertical ? p.y : p.x; }

}  // namespace

void Container::SetScrollBarColors(Color track, Color thumb) {
  if (!scroll_) scroll_ = std::make_unique<Scroll>();
  scroll_->track = track;
  scroll_->thumb = thumb;
  Invalidate();
}

Rect Container::GetScrollBarRect(bool vertical) const {
  if (!scroll_ || !visible_) return {};
  const int range = vertical ? scroll_->range.cy : scroll_->range.cx;
  if (range <= 0 || !(vertical ? vscroll_ : hscroll_)) return {};
  const Rect inner = InnerRect();
  // Where both bars show, each stops short of the other's corner.
  const bool other = vertical ? (hscroll_ && scroll_->range.cx > 0) : (vscroll_ && scroll_->range.cy > 0);
  const int corner = other ? kScrollBarSize : 0;
  if (vertical) {
    return {std::max(inner.left, inner.right - kScrollBarSize), inner.top, inner.right,
            std::max(inner.top, inner.bottom - corner)};
  }
  return {inner.left, std::max(inner.top, inner.bottom - kScrollBarSize),
          std::max(inner.left, inner.right - corner), inner.bottom};
}

Rect Container::GetScrollThumbRect(bool vertical) const {
  const Rect bar = GetScrollBarRect(vertical);
  if (bar.IsEmpty()) return {};
  const int range = vertical ? scroll_->range.cy : scroll_->range.cx;
  const int pos = vertical ? scroll_->pos.cy : scroll_->pos.cx;
  const int track = Length(bar, vertical);
  const int view = Length(InnerRect(), vertical);
  // The thumb is to the track what the view is to the whole content.
  const int len = std::clamp(static_cast<int>(int64_t{track} * view / (view + range)),
                             std::min(kMinThumb, track), track);
  const int at = Start(bar, vertical) + static_cast<int>(int64_t{track - len} * pos / range);
  return vertical ? Rect{bar.left, at, bar.right, at + len} : Rect{at, bar.top, at + len, bar.bottom};
}

bool Container::ScrollBarEvent(const UIEvent& event) {
  Scroll& s = *scroll_;
  switch (event.type) {
    case EventType::ButtonDown:
    case EventType::DoubleClick:
      for (const bool vertical : {true, false}) {
        const Rect bar = GetScrollBarRect(vertical);
        if (!bar.Contains(event.mouse)) continue;
        const Rect thumb = GetScrollThumbRect(vertical);
        const int p = Along(event.mouse, vertical);
        if (thumb.Contains(event.mouse)) {
          s.drag = vertical ? 0 : 1;
          s.grab = p - Start(thumb, vertical);
        } else {
          // A click on the track moves a page towards it.
          const int page = std::max(1, Length(InnerRect(), vertical) - 10);
          const int step = p < Start(thumb, vertical) ? -page : page;
          SetScrollPos(vertical ? Size{s.pos.cx, s.pos.cy + step} : Size{s.pos.cx + step, s.pos.cy});
        }
        return true;
      }
      return false;
    case EventType::MouseMove: {
      // The press captured the pointer, so moves come here during the drag.
      if (s.drag < 0) return false;
      const bool vertical = s.drag == 0;
      const Rect bar = GetScrollBarRect(vertical);
      const Rect thumb = GetScrollThumbRect(vertical);
      const int free = Length(bar, vertical) - Length(thumb, vertical);
      if (bar.IsEmpty() || free <= 0) return true;
      const int range = vertical ? s.range.cy : s.range.cx;
      const int offset = Along(event.mouse, vertical) - s.grab - Start(bar, vertical);
      // Rounded to the nearest position, so the thumb stays under the pointer.
      const int to = static_cast<int>((int64_t{offset} * range * 2 + free) / (2 * free));
      SetScrollPos(vertical ? Size{s.pos.cx, to} : Size{to, s.pos.cy});
      return true;
    }
    case EventType::ButtonUp:
      if (s.drag < 0) return false;
      s.drag = -1;
      return true;
    case EventType::KillFocus:
      s.drag = -1;
      return false;
    default:
      return false;
  }
}

void Container::PaintScrollBars(Canvas& canvas, const Rect& clip) {
  for (const bool vertical : {true, false}) {
    const Rect bar = GetScrollBarRect(vertical);
    if (bar.IsEmpty() || bar.Intersect(clip).IsEmpty()) continue;
    canvas.PushClip(clip);
    if (scroll_->track != 0) canvas.FillRect(bar, scroll_->track);
    canvas.FillRect(GetScrollThumbRect(vertical), scroll_->thumb);
    canvas.PopClip();
  }
}

}  // namespace ui
