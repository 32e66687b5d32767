#pragma once
// Containers own their children and lay them out. `Container` stacks every
// child over its whole inner area; the layouts place them in a column, a row
// or one page at a time. Any container scrolls when "vscrollbar"/"hscrollbar"
// is set and its children need more room than it has: by the wheel, and by
// scroll bars drawn over the right and bottom edges of its inner area while
// there is something to scroll (drag the thumb, or click the track to move
// by a page; colours "scrolltrackcolor", "scrollthumbcolor"). UI thread only.
#include <memory>
#include <vector>

#include "ui/core/control.h"

namespace ui {

class Container : public Control {
 public:
  Container();
  ~Container() override;
  const char* GetClass() const override { return "ContainerUI"; }
  // Registers the layout element name of this class.
  static void Register();

  // Children. Add and AddAt take ownership; a child already in another
  // container is refused. Remove, RemoveAt and RemoveAll destroy the child
  // once the window has finished handling the current message, so a handler
  // may remove the very control that notified it.
  virtual bool Add(Control* child);
  virtual bool AddAt(Control* child, int index);
  virtual bool Remove(Control* child);
  virtual bool RemoveAt(int index);
  virtual void RemoveAll();
  int GetCount() const { return static_cast<int>(items_.size()); }
  Control* GetItemAt(int index) const;
  int GetItemIndex(const Control* child) const;

  Rect GetInset() const { return inset_.ToRect(); }
  void SetInset(const Rect& r);
  int GetChildPadding() const { return child_padding_; }
  void SetChildPadding(int px);
  bool IsMouseChildEnabled() const { return mouse_child_; }
  void SetMouseChildEnabled(bool on);

  // Scrolling. The position is clamped to [0, range]; the range is what the
  // children need beyond the inner area (0 when they fit or no scroll bar).
  bool HasVScroll() const { return vscroll_; }
  bool HasHScroll() const { return hscroll_; }
  void EnableScroll(bool vertical, bool horizontal);
  Size GetScrollPos() const;
  Size GetScrollRange() const;
  void SetScrollPos(Size pos);
  // The drawn bar (track) and its thumb in client coordinates; empty while
  // that bar is not shown.
  static constexpr int kScrollBarSize = 8;
  Rect GetScrollBarRect(bool vertical) const;
  Rect GetScrollThumbRect(bool vertical) const;
  void SetScrollBarColors(Color track, Color thumb);

  void SetPos(const Rect& r) override;
  void SetAttribute(std::string_view name, std::string_view value) override;
  int GetChildCount() const override { return GetCount(); }
  Control* GetChildAt(int index) const override { return GetItemAt(index); }
  bool TakesChildren() const override { return true; }
  bool AddChild(Control* child) override { return Add(child); }
  Control* FindByName(std::string_view name) override;
  Control* FindAt(Point p) override;
  bool DoEvent(UIEvent& event) override;
  void Paint(Canvas& canvas, const Rect& clip) override;
  void SetManager(PaintManager* manager, Container* parent) override;

 protected:
  // The area children are placed in: pos minus inset.
  Rect InnerRect() const;
  // Places floating children (the "pos" attribute, relative to this control).
  void PlaceFloat(Control* child, const Rect& inner);
  // Lays out the non-floating children in `inner` (already scrolled) and
  // returns the size they need.
  virtual Size Arrange(const Rect& inner);
  void ApplyScroll(const Rect& inner, Size needed);

  // Scroll state exists only for containers that scroll.
  struct Scroll {
    Size pos;
    Size range;
    Color track = 0x20000000;
    Color thumb = 0x80000000;
    int drag = -1;  // the bar being dragged: 0 vertical, 1 horizontal
    int grab = 0;   // pointer offset into the thumb along the bar
  };
  // Presses, drags and releases on the drawn bars (container_scroll.cpp).
  bool ScrollBarEvent(const UIEvent& event);
  void PaintScrollBars(Canvas& canvas, const Rect& clip);
  Size ScrollPos() const { return scroll_ ? scroll_->pos : Size{}; }

  std::vector<Control*> items_;
  std::unique_ptr<Scroll> scroll_;
  PackedRect inset_;
  int16_t child_padding_ = 0;
  bool mouse_child_ = true;
  bool vscroll_ = false;
  bool hscroll_ = false;
};

// Children in a column: fixed heights first, the rest share what is left.
class VerticalLayout : public Container {
 public:
  const char* GetClass() const override { return "VerticalLayoutUI"; }
  // Registers the layout element name of this class.
  static void Register();

 protected:
  Size Arrange(const Rect& inner) override;
};

// Children in a row: fixed widths first, the rest share what is left.
class HorizontalLayout : public Container {
 public:
  const char* GetClass() const override { return "HorizontalLayoutUI"; }
  // Registers the layout element name of this class.
  static void Register();

 protected:
  Size Arrange(const Rect& inner) override;
};

// One child visible at a time ("selectedid" picks the first one shown).
class TabLayout : public Container {
 public:
  const char* GetClass() const override { return "TabLayoutUI"; }
  // Registers the layout element name of this class.
  static void Register();
  int GetCurSel() const { return cur_sel_; }
  // Shows the child at index and hides the others; false for a bad index.
  bool SelectItem(int index);
  bool SelectItem(Control* child);

  bool Add(Control* child) override;
  bool AddAt(Control* child, int index) override;
  bool RemoveAt(int index) override;
  void RemoveAll() override;
  void SetAttribute(std::string_view name, std::string_view value) override;

 protected:
  Size Arrange(const Rect& inner) override;

 private:
  void SyncVisibility();
  int cur_sel_ = -1;
  int initial_sel_ = 0;
};

using ContainerUI = Container;
using VerticalLayoutUI = VerticalLayout;
using HorizontalLayoutUI = HorizontalLayout;
using TabLayoutUI = TabLayout;

}  // namespace ui
