#pragma once
// `List` ("ListUI"): a scrolling column of rows; `ListContainerElement`
// ("ListContainerElementUI") is a row that holds other controls.
// UI thread only.
//
// Selection: SelectItem from code sends "itemselect" (wParam new index,
// lParam old index) when the selection changes. A click on a row sends
// "itemclick" (sender: the row) and then "itemselect", even when the row was
// already selected, so a drop-down can react to every user choice. Up and
// Down move the selection. With mousechild="false" the rows ignore the mouse.
//
// Long lists: a row outside the list's view keeps only its own place; its
// content is laid out when it comes into view. A row may also make its
// content only when first needed (BuildContent): before it is laid out in
// view, searched by name or hit by the pointer. Until then it has no
// children, so walks over the tree (names, focus order, option groups) see
// only the rows built so far; reach a row's parts with FindByName.
#include "ui/core/container.h"

namespace ui {

class List;

class ListContainerElement : public HorizontalLayout {
 public:
  const char* GetClass() const override { return "ListContainerElementUI"; }
  // Registers the layout element name of this class.
  static void Register();
  bool IsFocusable() const override { return false; }

  int GetIndex() const { return index_; }
  bool IsSelected() const { return selected_; }
  // The list this row is in, or nullptr.
  List* GetOwnerList() const { return owner_; }
  // Asks the owning list to select this row (as a user choice when `user`).
  bool Select(bool user = false);
  // Makes the content now if the row makes it on first need.
  void EnsureContent();

  ListContainerElement* AsListElement() override { return this; }
  void SetPos(const Rect& r) override;
  Control* FindByName(std::string_view name) override;
  Control* FindAt(Point p) override;
  bool DoEvent(UIEvent& event) override;

 protected:
  // Adds the row's content; called once, on first need. Rows filled by
  // their maker have nothing to add.
  virtual void BuildContent() {}
  bool IsContentBuilt() const { return built_; }
  void PaintBkColor(Canvas& canvas) override;

 private:
  friend class List;
  List* owner_ = nullptr;
  int index_ = -1;
  bool selected_ = false;
  bool hot_ = false;
  bool built_ = false;
};

class List : public VerticalLayout {
 public:
  List();
  const char* GetClass() const override { return "ListUI"; }
  // Registers the layout element name of this class.
  static void Register();
  bool IsFocusable() const override { return true; }

  bool Add(Control* child) override;
  bool AddAt(Control* child, int index) override;
  bool Remove(Control* child) override;
  bool RemoveAt(int index) override;
  void RemoveAll() override;

  int GetCurSel() const { return cur_sel_; }
  // Selects the row at index (-1 clears). `takeFocus` also focuses the list.
  bool SelectItem(int index, bool takeFocus = false);
  // Scrolls so the row at index is fully visible.
  void EnsureVisible(int index);

  Color GetSelectedItemBkColor() const { return sel_bk_; }
  Color GetHotItemBkColor() const { return hot_bk_; }
  const std::string& GetSelectedItemImage() const { return sel_image_; }
  const std::string& GetHotItemImage() const { return hot_image_; }
  void SetAttribute(std::string_view name, std::string_view value) override;
  bool DoEvent(UIEvent& event) override;

 private:
  friend class ListContainerElement;
  static ListContainerElement* RowOf(Control* c) { return c ? c->AsListElement() : nullptr; }
  // Whether a row placed at `r` shows in the list's inner area.
  bool InView(const Rect& r) const { return !r.Intersect(InnerRect()).IsEmpty(); }
  void Reindex();
  bool SelectInternal(int index, bool user, bool takeFocus);
  int cur_sel_ = -1;
  Color sel_bk_ = 0;
  Color hot_bk_ = 0;
  std::string sel_image_;
  std::string hot_image_;
};

using ListContainerElementUI = ListContainerElement;
using ListUI = List;

}  // namespace ui
