/*
 * Keeps an ordered list of owned child controls and lays them out. Adding a child binds it to this
 * container's paint manager and tells the manager. Removing one tells the manager first, detaches
 * the child, then hands it to the manager for deferred deletion, or deletes it at once when there
 * is no manager. SetPos drives layout: it arranges the non-floating children in the inner area
 * shifted by the scroll position, derives the scroll range from the size they report, re-arranges
 * if the position had to be clamped, then places the floating children. Hit testing, painting and
 * events walk the same list, with later children on top.
 */
#include "ui/core/container.h"

#include "ui/core/control_factory.h"

#include <algorithm>

#include "ui/core/attributes.h"
#include "ui/core/backend.h"
#include "ui/core/paint_manager.h"

namespace ui {

Container::Container() = default;

Container::~Container() {
  // Children are deleted directly here, with no manager notification or deferred delete on this
  // path.
  for (Control* c : items_) delete c;
}

Control* Container::GetItemAt(int index) const {
  // Out-of-range indices give nullptr, including the -1 from GetItemIndex, so Remove of a control
  // that is not a child returns false.
  if (index < 0 || index >= GetCount()) return nullptr;
  return items_[static_cast<size_t>(index)];
}

int Container::GetItemIndex(const Control* child) const {
  auto it = std::find(items_.begin(), items_.end(), child);
  // Matches by pointer identity; -1 when the control is not a direct child.
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

bool Container::Add(Control* child) { return AddAt(child, GetCount()); }

bool Container::AddAt(Control* child, int index) {
  // Refuses null, this container itself, a child that already has a parent, and indices outside
  // [0, count]; an index equal to count appends.
  if (!child || child == this || child->GetParent() || index < 0 || index > GetCount()) {
    return false;
  }
  items_.insert(items_.begin() + index, child);
  // Also sets the child's parent, so a later AddAt of the same child elsewhere is refused.
  child->SetManager(manager_, this);
  if (manager_) manager_->OnControlAdded(child);
  return true;
}

bool Container::Remove(Control* child) { return RemoveAt(GetItemIndex(child)); }

bool Container::RemoveAt(int index) {
  Control* child = GetItemAt(index);
  if (!child) return false;
  PaintManager* pm = manager_;
  // The manager is told while the child is still in the list and still has its manager and parent.
  if (pm) pm->OnControlRemoved(child);
  items_.erase(items_.begin() + index);
  child->SetManager(nullptr, nullptr);
  if (pm) {
    pm->DelayedDelete(child);
  } else {
    delete child;
  }
  return true;
}

void Container::RemoveAll() {
  PaintManager* pm = manager_;
  std::vector<Control*> gone;
  // The swap empties items_ before any notification, so the loop runs over a local list and the
  // container already reports zero children.
  gone.swap(items_);
  for (Control* child : gone) {
    if (pm) pm->OnControlRemoved(child);
    child->SetManager(nullptr, nullptr);
    if (pm) {
      pm->DelayedDelete(child);
    } else {
      delete child;
    }
  }
  // Nothing is left to scroll, so the position returns to the origin; the range is recomputed at
  // the next layout.
  if (scroll_) scroll_->pos = {};
  NeedUpdate();
}

void Container::SetInset(const Rect& r) {
  inset_ = PackedRect::From(r);
  NeedUpdate();
}

void Container::SetChildPadding(int px) {
  // The value must fit int16_t: 40000 becomes 32767 and -5 becomes 0.
  child_padding_ = static_cast<int16_t>(std::clamp(px, 0, 32767));
  NeedUpdate();
}

void Container::SetMouseChildEnabled(bool on) { mouse_child_ = on; }

void Container::EnableScroll(bool vertical, bool horizontal) {
  vscroll_ = vertical;
  hscroll_ = horizontal;
  // Scroll state is created lazily; turning both axes off keeps the existing state, including its
  // position and colours.
  if ((vertical || horizontal) && !scroll_) scroll_ = std::make_unique<Scroll>();
  NeedUpdate();
}

Size Container::GetScrollPos() const { return ScrollPos(); }

Size Container::GetScrollRange() const { return scroll_ ? scroll_->range : Size{}; }

void Container::SetScrollPos(Size pos) {
  if (!scroll_) return;
  // std::max(0, range) keeps the upper bound at or above 0; with range.cy 200, a requested 250
  // becomes 200 and -10 becomes 0.
  pos.cx = std::clamp(pos.cx, 0, std::max(0, scroll_->range.cx));
  pos.cy = std::clamp(pos.cy, 0, std::max(0, scroll_->range.cy));
  if (pos == scroll_->pos) return;
  scroll_->pos = pos;
  // Re-running layout at the same rectangle moves the children to the new offset.
  SetPos(pos_);
  Invalidate();
}

Rect Container::InnerRect() const {
  // An inset larger than the control collapses the area to zero width or height instead of
  // inverting it.
  Rect r = pos_.Deflate(inset_.ToRect());
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

void Container::SetPos(const Rect& r) {
  Control::SetPos(r);
  const Rect inner = InnerRect();
  const Size at = ScrollPos();
  // Children are arranged in the inner area shifted up and left by the scroll position; with
  // pos.cy 50 they sit 50 px higher.
  Size needed = Arrange(inner.Offset(-at.cx, -at.cy));
  ApplyScroll(inner, needed);
  for (Control* c : items_) {
    if (c->IsVisible() && c->IsFloat()) PlaceFloat(c, inner);
  }
}

void Container::ApplyScroll(const Rect& inner, Size needed) {
  if (!scroll_) return;
  // Range is what the children need beyond the view, per enabled axis: needed.cy 500 in an inner
  // height of 300 gives range.cy 200.
  Size range{hscroll_ ? std::max(0, needed.cx - inner.Width()) : 0,
             vscroll_ ? std::max(0, needed.cy - inner.Height()) : 0};
  scroll_->range = range;
  Size clamped{std::clamp(scroll_->pos.cx, 0, range.cx), std::clamp(scroll_->pos.cy, 0, range.cy)};
  // A second arrange happens only when content shrank enough that the old position falls outside
  // the new range.
  if (clamped != scroll_->pos) {
    scroll_->pos = clamped;
    Arrange(inner.Offset(-clamped.cx, -clamped.cy));
  }
}

// The float position is relative to pos_, not the inner area, so neither inset nor scrolling moves
// floating children.
void Container::PlaceFloat(Control* child, const Rect&) {
  Rect fp = child->GetFloatPos();
  Size est = child->EstimateSize();
  Rect r{pos_.left + fp.left, pos_.top + fp.top, 0, 0};
  // A positive float-pos width wins, otherwise the estimate; pos {10,20,0,0} with estimate {80,0}
  // gives width 80 and height 0.
  r.right = r.left + (fp.Width() > 0 ? fp.Width() : est.cx);
  r.bottom = r.top + (fp.Height() > 0 ? fp.Height() : est.cy);
  child->SetPos(r);
}

// Each child covers the whole inner area less its padding, cut to its estimated size from the
// top-left where nonzero; needed is the largest padded extent, e.g. padding 5+5 around width 100
// needs 110.
Size Container::Arrange(const Rect& inner) {
  Size needed;
  for (Control* c : items_) {
    if (!c->IsVisible() || c->IsFloat()) continue;
    const Rect& pad = c->GetPadding();
    Size est = c->EstimateSize();
    Rect r = inner.Deflate(pad);
    if (est.cx > 0) r.right = r.left + est.cx;
    if (est.cy > 0) r.bottom = r.top + est.cy;
    c->SetPos(r);
    needed.cx = std::max(needed.cx, pad.left + std::max(0, r.Width()) + pad.right);
    needed.cy = std::max(needed.cy, pad.top + std::max(0, r.Height()) + pad.bottom);
  }
  return needed;
}

void Container::SetAttribute(std::string_view name, std::string_view value) {
  if (name == "inset") {
    SetInset(ParseRect(value));
  } else if (name == "childpadding") {
    SetChildPadding(ParseInt(value));
  } else if (name == "mousechild") {
    SetMouseChildEnabled(ParseBool(value));
  } else if (name == "vscrollbar") {
    // Passing the current flag of the other axis makes each attribute change only its own bar.
    EnableScroll(ParseBool(value), hscroll_);
  } else if (name == "hscrollbar") {
    EnableScroll(vscroll_, ParseBool(value));
  } else if (name == "scrolltrackcolor") {
    // The other colour is kept: the current one if scroll state exists, else the default of a
    // fresh Scroll.
    SetScrollBarColors(ParseColor(value), scroll_ ? scroll_->thumb : Scroll{}.thumb);
  } else if (name == "scrollthumbcolor") {
    SetScrollBarColors(scroll_ ? scroll_->track : Scroll{}.track, ParseColor(value));
  } else {
    Control::SetAttribute(name, value);
  }
}

Control* Container::FindByName(std::string_view name) {
  // Depth-first search, this container first, then children in list order; the first match wins.
  if (name_ == name) return this;
  for (Control* c : items_) {
    if (Control* found = c->FindByName(name)) return found;
  }
  return nullptr;
}

Control* Container::FindAt(Point p) {
  if (!visible_ || !pos_.Contains(p)) return nullptr;
  // The bars are drawn over the children and take the pointer there.
  if (scroll_ && (GetScrollBarRect(true).Contains(p) || GetScrollBarRect(false).Contains(p))) {
    return this;
  }
  if (mouse_child_) {
    // Later children are drawn on top, so they win; floating ones first of all.
    for (int pass = 0; pass < 2; ++pass) {
      for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        Control* c = *it;
        if (c->IsFloat() != (pass == 0)) continue;
        // Non-floating children only take the pointer inside the inner area, so content scrolled
        // under the inset is not hit.
        if (!c->IsFloat() && !InnerRect().Contains(p)) continue;
        if (Control* hit = c->FindAt(p)) return hit;
      }
    }
  }
  // With no child hit, or child hits disabled, the container answers only if it is mouse-enabled
  // itself.
  return mouse_ ? this : nullptr;
}

bool Container::DoEvent(UIEvent& event) {
  // Presses and drags on the bars are consumed before the wheel and the base handler see them.
  if (scroll_ && ScrollBarEvent(event)) return true;
  if (event.type == EventType::ScrollWheel && vscroll_ && GetScrollRange().cy > 0) {
    // 30 px per 120-unit notch, truncated; wheel 120 moves pos.cy up by 30, and wheel 60 moves it
    // by 15.
    const int step = 30 * event.wheel / 120;
    SetScrollPos({ScrollPos().cx, ScrollPos().cy - step});
    return true;
  }
  return Control::DoEvent(event);
}

void Container::Paint(Canvas& canvas, const Rect& clip) {
  if (!visible_) return;
  const Rect area = pos_.Intersect(clip);
  if (area.IsEmpty()) return;
  Control::Paint(canvas, clip);
  const Rect inner = InnerRect().Intersect(area);
  if (!inner.IsEmpty()) {
    // Non-floating children are clipped to the inner area, so they cannot paint over the inset.
    canvas.PushClip(inner);
    for (Control* c : items_) {
      if (!c->IsFloat()) c->Paint(canvas, inner);
    }
    canvas.PopClip();
  }
  for (Control* c : items_) {
    // Floating children paint after the others, clipped only to the control's own area.
    if (c->IsFloat()) c->Paint(canvas, area);
  }
  // Bars paint last, over all children.
  if (scroll_) PaintScrollBars(canvas, area);
}

void Container::SetManager(PaintManager* manager, Container* parent) {
  Control::SetManager(manager, parent);
  // The whole subtree joins or leaves the manager, each child keeping this container as parent.
  for (Control* c : items_) c->SetManager(manager, this);
}

void Container::Register() {
  RegisterControl("Container", []() -> Control* { return new Container(); });
}

}  // namespace ui
