/*
 * A List is a vertical layout whose ListContainerElement children are rows. It keeps the selected
 * index in cur_sel_ and mirrors it into each row's index_ and selected_ fields, renumbering the
 * rows after inserts and removals. A row builds its content on first use: when it is laid out in
 * view, searched by name or hit. Row clicks, arrow keys and SelectItem all lead to SelectInternal,
 * which scrolls the row into view and sends "itemselect" with the new and old index. Children that
 * are not rows can sit in the list but are never selected.
 */
#include "ui/controls/list.h"

#include "ui/core/control_factory.h"

#include "ui/core/attributes.h"
#include "ui/core/backend.h"
#include "ui/skin/image_draw.h"
#include "ui/core/messages.h"
#include "ui/core/paint_manager.h"

namespace ui {

bool ListContainerElement::Select(bool user) {
  List* list = GetOwnerList();
  return list && list->SelectInternal(index_, user, false);
}

void ListContainerElement::EnsureContent() {
  if (built_) return;
  // The flag is set before building, so a call that comes back here during BuildContent does not
  // build a second time.
  built_ = true;
  BuildContent();
}

void ListContainerElement::SetPos(const Rect& r) {
  // Out of view only the row's own place matters (painting and hit tests
  // stop at it); laying out thousands of rows' labels would be wasted.
  if (owner_ && !owner_->InView(r)) {
    Control::SetPos(r);
    return;
  }
  EnsureContent();
  HorizontalLayout::SetPos(r);
}

Control* ListContainerElement::FindByName(std::string_view name) {
  EnsureContent();
  return HorizontalLayout::FindByName(name);
}

Control* ListContainerElement::FindAt(Point p) {
  // Content is built only for a visible row hit by the point, so hit tests can reach its children.
  if (visible_ && pos_.Contains(p)) EnsureContent();
  return HorizontalLayout::FindAt(p);
}

bool ListContainerElement::DoEvent(UIEvent& event) {
  const bool enabled = IsEnabledInTree();
  switch (event.type) {
    case EventType::MouseEnter:
      hot_ = true;
      Invalidate();
      return true;
    case EventType::MouseLeave:
      hot_ = false;
      Invalidate();
      return true;
    case EventType::ButtonDown:
    case EventType::DoubleClick:
      // Press and double click are consumed; the row acts on release.
      return true;
    case EventType::ButtonUp:
      // The row acts only when the button is released over it.
      if (enabled && pos_.Contains(event.mouse) && manager_) {
        manager_->SendNotify(this, "itemclick");
        // The handler may have emptied the list; only a row still in it is selected.
        if (GetOwnerList()) Select(true);
      }
      return true;
    default:
      return HorizontalLayout::DoEvent(event);
  }
}

void ListContainerElement::PaintBkColor(Canvas& canvas) {
  const List* list = GetOwnerList();
  Color c = bk_color_;
  // Selection wins over hover, and a colour of 0 on the list means unset, which falls back to the
  // row's own background.
  if (list && selected_ && list->GetSelectedItemBkColor() != 0) {
    c = list->GetSelectedItemBkColor();
  } else if (list && hot_ && list->GetHotItemBkColor() != 0) {
    c = list->GetHotItemBkColor();
  }
  if (c != 0) canvas.FillRect(pos_, c);
  // The list's row images, over the colour (the menu's hover band).
  if (list && selected_ && !list->GetSelectedItemImage().empty()) {
    DrawImageAttr(canvas, pos_, list->GetSelectedItemImage());
  } else if (list && hot_ && !list->GetHotItemImage().empty()) {
    DrawImageAttr(canvas, pos_, list->GetHotItemImage());
  }
}

List::List() { EnableScroll(true, false); }

bool List::Add(Control* child) { return AddAt(child, GetCount()); }

bool List::AddAt(Control* child, int index) {
  if (!VerticalLayout::AddAt(child, index)) return false;
  // Insertion before or at the selection shifts it: selection 2 with an insert at 1 becomes 3; no
  // selection (-1) stays.
  if (cur_sel_ >= index) ++cur_sel_;
  ListContainerElement* row = RowOf(child);
  if (row) row->owner_ = this;
  // Only a child placed at the end keeps every other index valid; any other insert renumbers all
  // rows.
  if (index == GetCount() - 1) {
    // Appending is the common case (a list filled row by row): no renumbering.
    if (row) {
      row->index_ = index;
      row->selected_ = false;
    }
  } else {
    Reindex();
  }
  return true;
}

bool List::Remove(Control* child) { return RemoveAt(GetItemIndex(child)); }

bool List::RemoveAt(int index) {
  // The row may live on until the current message ends; it is no longer ours.
  if (ListContainerElement* row = RowOf(GetItemAt(index))) row->owner_ = nullptr;
  if (!VerticalLayout::RemoveAt(index)) return false;
  // Removing the selected row clears the selection; removing one above it shifts the selection up
  // by one.
  if (cur_sel_ == index) {
    cur_sel_ = -1;
  } else if (cur_sel_ > index) {
    --cur_sel_;
  }
  Reindex();
  return true;
}

void List::RemoveAll() {
  for (Control* c : items_) {
    if (ListContainerElement* row = RowOf(c)) row->owner_ = nullptr;
  }
  VerticalLayout::RemoveAll();
  cur_sel_ = -1;
}

void List::Reindex() {
  for (int i = 0; i < GetCount(); ++i) {
    if (ListContainerElement* e = RowOf(items_[static_cast<size_t>(i)])) {
      e->index_ = i;
      // selected_ is rebuilt from cur_sel_, so the flags stay in step with the index after shifts.
      e->selected_ = i == cur_sel_;
    }
  }
}

bool List::SelectItem(int index, bool takeFocus) { return SelectInternal(index, false, takeFocus); }

bool List::SelectInternal(int index, bool user, bool takeFocus) {
  // -1 is accepted and clears the selection; indices outside the list and children that are not
  // rows are refused.
  if (index < -1 || index >= GetCount()) return false;
  if (index >= 0 && !RowOf(GetItemAt(index))) return false;
  const int old = cur_sel_;
  if (takeFocus) SetFocus();
  // A repeated selection from code does nothing, while a user's repeat still sends "itemselect".
  if (index == old && !user) return true;
  if (ListContainerElement* e = RowOf(GetItemAt(old))) e->selected_ = false;
  cur_sel_ = index;
  if (ListContainerElement* e = RowOf(GetItemAt(index))) e->selected_ = true;
  if (index >= 0) EnsureVisible(index);
  Invalidate();
  if (manager_) manager_->SendNotify(this, "itemselect", static_cast<MsgParamW>(index), old);
  return true;
}

void List::EnsureVisible(int index) {
  Control* c = GetItemAt(index);
  if (!c || !vscroll_) return;
  // The layout is brought up to date first, so the row's position is current before the scroll is
  // computed.
  if (manager_) manager_->UpdateLayout();
  const Rect inner = InnerRect();
  const Rect r = c->GetPos();
  Size pos = ScrollPos();
  // Scrolls by just the overshoot: with an inner top of 100 and a row top of 80, the scroll goes
  // up 20.
  if (r.top < inner.top) {
    pos.cy -= inner.top - r.top;
  } else if (r.bottom > inner.bottom) {
    pos.cy += r.bottom - inner.bottom;
  }
  SetScrollPos(pos);
}

void List::SetAttribute(std::string_view name, std::string_view value) {
  if (name == "itemselectedbkcolor") {
    sel_bk_ = ParseColor(value);
  } else if (name == "itemhotbkcolor") {
    hot_bk_ = ParseColor(value);
  } else if (name == "itemselectedimage") {
    sel_image_ = value;
    Invalidate();
  } else if (name == "itemhotimage") {
    hot_image_ = value;
    Invalidate();
  } else {
    VerticalLayout::SetAttribute(name, value);
  }
}

bool List::DoEvent(UIEvent& event) {
  if (event.type == EventType::KeyDown && (event.key == UIVK_UP || event.key == UIVK_DOWN)) {
    if (GetCount() == 0) return true;
    // From no selection (-1), Down goes to 0 and Up to -2, which is out of range and selects
    // nothing; at either end nothing wraps.
    int next = cur_sel_ + (event.key == UIVK_DOWN ? 1 : -1);
    // Skip anything that is not a row.
    while (next >= 0 && next < GetCount() && !RowOf(GetItemAt(next))) {
      next += event.key == UIVK_DOWN ? 1 : -1;
    }
    if (next >= 0 && next < GetCount()) SelectInternal(next, true, false);
    return true;
  }
  return VerticalLayout::DoEvent(event);
}

void ListContainerElement::Register() {
  RegisterControl("ListContainerElement", []() -> Control* { return new ListContainerElement(); });
}

void List::Register() {
  RegisterControl("List", []() -> Control* { return new List(); });
}

}  // namespace ui
