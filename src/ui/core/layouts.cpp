// Column, row and page placement of a container's children.
#include <algorithm>

#include "ui/core/attributes.h"
#include "ui/core/container.h"
#include "ui/core/control_factory.h"

namespace ui {
namespace {

// Shared by the column and the row: `Main` reads and writes the axis along
// which children are stacked, `Cross` the other one.
struct Axis {
  // True stacks children top to bottom (column), false left to right (row).
  bool vertical;
  int Main(Size s) const { return vertical ? s.cy : s.cx; }
  int Cross(Size s) const { return vertical ? s.cx : s.cy; }
  int MainLo(const Rect& r) const { return vertical ? r.top : r.left; }
  int MainHi(const Rect& r) const { return vertical ? r.bottom : r.right; }
  int CrossLo(const Rect& r) const { return vertical ? r.left : r.top; }
  int CrossHi(const Rect& r) const { return vertical ? r.right : r.bottom; }
  int MinMain(const Control* c) const { return vertical ? c->GetMinHeight() : c->GetMinWidth(); }
  int MaxMain(const Control* c) const { return vertical ? c->GetMaxHeight() : c->GetMaxWidth(); }
  int MinCross(const Control* c) const { return vertical ? c->GetMinWidth() : c->GetMinHeight(); }
  int MaxCross(const Control* c) const { return vertical ? c->GetMaxWidth() : c->GetMaxHeight(); }
  Rect Make(int mainLo, int mainHi, int crossLo, int crossHi) const {
    return vertical ? Rect{crossLo, mainLo, crossHi, mainHi} : Rect{mainLo, crossLo, mainHi, crossHi};
  }
};

// A max below the min is raised to the min, so the min wins, and the result is never negative:
// (80, 100, 60) gives 100, (-5, 0, 9999) gives 0.
int ClampLen(int v, int lo, int hi) { return std::max(0, std::clamp(v, lo, std::max(lo, hi))); }

// Two passes: the first sums fixed lengths, paddings and gaps; a child whose estimated main length
// is 0 or less stretches. Example: avail 101, one fixed child of 30, two stretchers, gap 5: used
// 40, spare 61, share 30, and the last stretcher gets 31.
Size Stack(const std::vector<Control*>& items, const Rect& inner, int gap, const Axis& ax) {
  const int avail = ax.MainHi(inner) - ax.MainLo(inner);
  const int crossAvail = ax.CrossHi(inner) - ax.CrossLo(inner);
  int used = 0;
  int stretch = 0;
  int count = 0;
  for (const Control* c : items) {
    // Hidden and floating children are neither counted nor positioned.
    if (!c->IsVisible() || c->IsFloat()) continue;
    ++count;
    const Rect& pad = c->GetPadding();
    used += ax.MainLo(pad) + ax.MainHi(pad);
    const int fixed = ax.Main(c->EstimateSize());
    if (fixed > 0) {
      used += fixed;
    } else {
      ++stretch;
    }
  }
  if (count > 1) used += gap * (count - 1);
  // On overflow the spare is 0, so stretchers get 0 before their min clamp.
  const int spare = std::max(0, avail - used);
  const int share = stretch > 0 ? spare / stretch : 0;
  int extra = stretch > 0 ? spare - share * stretch : 0;

  int cursor = ax.MainLo(inner);
  int crossNeeded = 0;
  bool first = true;
  for (Control* c : items) {
    if (!c->IsVisible() || c->IsFloat()) continue;
    if (!first) cursor += gap;
    first = false;
    const Rect& pad = c->GetPadding();
    const Size est = c->EstimateSize();
    int len = ax.Main(est);
    if (len <= 0) {
      len = share;
      // The last stretching child takes what integer division left over.
      if (--stretch == 0) {
        len += extra;
        extra = 0;
      }
    }
    // Clamped-away length is not redistributed, so min and max can overflow the box or leave space
    // unused.
    len = ClampLen(len, ax.MinMain(c), ax.MaxMain(c));
    const int padLo = ax.MainLo(pad);
    const int padHi = ax.MainHi(pad);
    const int crossLo = ax.CrossLo(inner) + ax.CrossLo(pad);
    int crossLen = ax.Cross(est);
    // A cross length of 0 or less fills the cross extent minus the child's padding.
    if (crossLen <= 0) crossLen = crossAvail - ax.CrossLo(pad) - ax.CrossHi(pad);
    crossLen = ClampLen(crossLen, ax.MinCross(c), ax.MaxCross(c));
    cursor += padLo;
    c->SetPos(ax.Make(cursor, cursor + len, crossLo, crossLo + crossLen));
    cursor += len + padHi;
    crossNeeded = std::max(crossNeeded, ax.CrossLo(pad) + crossLen + ax.CrossHi(pad));
  }
  // Returns the extent the content used, with paddings and gaps, not the size of inner.
  const int mainNeeded = cursor - ax.MainLo(inner);
  return ax.vertical ? Size{crossNeeded, mainNeeded} : Size{mainNeeded, crossNeeded};
}

}  // namespace

Size VerticalLayout::Arrange(const Rect& inner) {
  return Stack(items_, inner, child_padding_, Axis{true});
}

Size HorizontalLayout::Arrange(const Rect& inner) {
  return Stack(items_, inner, child_padding_, Axis{false});
}

bool TabLayout::SelectItem(int index) {
  // An out-of-range index leaves the selection unchanged.
  if (index < 0 || index >= GetCount()) return false;
  cur_sel_ = index;
  SyncVisibility();
  return true;
}

bool TabLayout::SelectItem(Control* child) { return SelectItem(GetItemIndex(child)); }

void TabLayout::SyncVisibility() {
  // Only the selected page stays visible; with cur_sel_ at -1 every page is hidden.
  for (int i = 0; i < GetCount(); ++i) items_[static_cast<size_t>(i)]->SetVisible(i == cur_sel_);
  NeedUpdate();
}

bool TabLayout::Add(Control* child) { return AddAt(child, GetCount()); }

bool TabLayout::AddAt(Control* child, int index) {
  if (!Container::AddAt(child, index)) return false;
  // Example: with initial_sel_ 2 the first two adds keep cur_sel_ at -1, and the third selects
  // page 2. Later, inserting at or before the selection shifts it so the same page stays selected.
  if (cur_sel_ < 0 && GetCount() > initial_sel_) {
    cur_sel_ = initial_sel_;
  } else if (cur_sel_ >= index && GetCount() > 1) {
    ++cur_sel_;
  }
  SyncVisibility();
  return true;
}

bool TabLayout::RemoveAt(int index) {
  if (!Container::RemoveAt(index)) return false;
  if (cur_sel_ == index) {
    // Removing the selected page selects the one now at its index, or the last; with 3 pages and
    // page 2 selected, removing 2 selects 1.
    cur_sel_ = GetCount() > 0 ? std::min(index, GetCount() - 1) : -1;
  } else if (cur_sel_ > index) {
    --cur_sel_;
  }
  SyncVisibility();
  return true;
}

void TabLayout::RemoveAll() {
  Container::RemoveAll();
  // There are no children left, so no visibility sync is needed.
  cur_sel_ = -1;
}

void TabLayout::SetAttribute(std::string_view name, std::string_view value) {
  if (name == "selectedid") {
    // Negative values become 0; if the pages do not exist yet, AddAt applies the selection once
    // the count exceeds it.
    initial_sel_ = std::max(0, ParseInt(value));
    if (initial_sel_ < GetCount()) SelectItem(initial_sel_);
  } else {
    Container::SetAttribute(name, value);
  }
}

Size TabLayout::Arrange(const Rect& inner) { return Container::Arrange(inner); }

void VerticalLayout::Register() {
  RegisterControl("VerticalLayout", []() -> Control* { return new VerticalLayout(); });
}

void HorizontalLayout::Register() {
  RegisterControl("HorizontalLayout", []() -> Control* { return new HorizontalLayout(); });
}

void TabLayout::Register() {
  RegisterControl("TabLayout", []() -> Control* { return new TabLayout(); });
}

}  // namespace ui
