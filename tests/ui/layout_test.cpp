// Layout rectangles of nested boxes, floating controls, pages and scrolling.
#include <gtest/gtest.h>

#include "ui/controls/button.h"
#include "ui/core/container.h"
#include "ui/controls/label.h"
#include "ui/controls/list.h"
#include "ui/controls/progress.h"

namespace {

using ui::Rect;

// Makes a T, applies the attribute text, adds it to the box and returns it, so each test can read
// the child's rectangle after the parent's SetPos.
template <typename T>
T* Child(ui::Container& box, const char* attrs) {
  auto* c = new T();
  c->ApplyAttributeList(attrs);
  box.Add(c);
  return c;
}

TEST(Layout, VerticalShareAndFixedWithPaddingAndInset) {
  ui::VerticalLayout col;
  col.ApplyAttributeList("inset=\"10,5,10,5\" childpadding=\"4\"");
  // Padding is left, top, right, bottom: this child starts 3 in and 2 down from the inner corner,
  // and leaves 1 below it before the next gap.
  auto* fixed = Child<ui::Control>(col, "height=\"20\" padding=\"3,2,0,1\"");
  auto* a = Child<ui::Control>(col, "");
  // In a column a fixed width does not stretch: narrow stays 30 wide at the inner left edge.
  auto* narrow = Child<ui::Control>(col, "height=\"10\" width=\"30\"");
  auto* b = Child<ui::Control>(col, "");
  auto* hidden = Child<ui::Control>(col, "height=\"500\" visible=\"false\"");
  col.SetPos({0, 0, 100, 200});
  // inner: 10..90 x 5..195 (190 high). used: 20+2+1 + 10 + 3 gaps of 4 = 45; spare 145: 72 and 73.
  EXPECT_EQ(fixed->GetPos(), (Rect{13, 7, 90, 27}));
  // a starts at 27 + fixed's bottom padding 1 + gap 4 = 32 and is 72 high.
  EXPECT_EQ(a->GetPos(), (Rect{10, 32, 90, 104}));
  EXPECT_EQ(narrow->GetPos(), (Rect{10, 108, 40, 118}));
  EXPECT_EQ(b->GetPos(), (Rect{10, 122, 90, 195}));
  EXPECT_EQ(hidden->GetPos(), (Rect{}));  // hidden children take no room
}

TEST(Layout, NestedRowsAndColumns) {
  ui::HorizontalLayout row;
  row.ApplyAttributeList("inset=\"2,2,2,2\"");
  auto* left = Child<ui::VerticalLayout>(row, "width=\"60\" padding=\"0,0,8,0\"");
  auto* right = Child<ui::VerticalLayout>(row, "inset=\"5,5,5,5\"");
  auto* top = Child<ui::Label>(*left, "height=\"30\"");
  auto* rest = Child<ui::Label>(*left, "");
  auto* line = Child<ui::HorizontalLayout>(*right, "height=\"40\" padding=\"0,10,0,0\"");
  auto* btn1 = Child<ui::Button>(*line, "width=\"50\"");
  auto* gap = Child<ui::Control>(*line, "");
  auto* btn2 = Child<ui::Button>(*line, "width=\"50\" padding=\"0,5,0,5\"");
  row.SetPos({100, 100, 404, 304});
  // Row inner area is 102..402 by 102..302 after the 2 px inset; left takes its fixed 60.
  EXPECT_EQ(left->GetPos(), (Rect{102, 102, 162, 302}));
  EXPECT_EQ(top->GetPos(), (Rect{102, 102, 162, 132}));
  EXPECT_EQ(rest->GetPos(), (Rect{102, 132, 162, 302}));
  // right begins after left's right padding of 8 (162 + 8 = 170) and takes all that remains up to
  // 402.
  EXPECT_EQ(right->GetPos(), (Rect{170, 102, 402, 302}));
  EXPECT_EQ(line->GetPos(), (Rect{175, 117, 397, 157}));
  EXPECT_EQ(btn1->GetPos(), (Rect{175, 117, 225, 157}));
  // gap gets the rest of line: 397 - 50 = 347 is where btn2 starts, so gap spans 225..347.
  EXPECT_EQ(gap->GetPos(), (Rect{225, 117, 347, 157}));
  // btn2's top and bottom padding of 5 shrink its 40 px line height to 30.
  EXPECT_EQ(btn2->GetPos(), (Rect{347, 122, 397, 152}));
}

TEST(Layout, MinAndMaxBoundStretchedChildren) {
  ui::HorizontalLayout row;
  auto* capped = Child<ui::Control>(row, "maxwidth=\"30\"");
  auto* other = Child<ui::Control>(row, "minheight=\"5\" maxheight=\"8\"");
  row.SetPos({0, 0, 100, 20});
  EXPECT_EQ(capped->GetPos(), (Rect{0, 0, 30, 20}));
  // Each of the two stretched children is offered half of 100; capped keeps only 30 and the 20 it
  // gives up goes to nobody, so other ends at 80, and its height 20 is cut to maxheight 8.
  EXPECT_EQ(other->GetPos(), (Rect{30, 0, 80, 8}));
}

TEST(Layout, FloatingControlsUseTheirPosRelativeToTheParent) {
  ui::VerticalLayout col;
  auto* flow = Child<ui::Control>(col, "height=\"10\"");
  auto* floating = Child<ui::Control>(col, "float=\"true\" pos=\"5,6,45,26\"");
  auto* next = Child<ui::Control>(col, "height=\"10\"");
  col.SetPos({50, 60, 250, 160});
  // pos is added to the parent's top-left corner: 50 + 5 = 55, 60 + 6 = 66.
  EXPECT_EQ(floating->GetPos(), (Rect{55, 66, 95, 86}));
  // Floating controls take no room in the flow.
  EXPECT_EQ(flow->GetPos(), (Rect{50, 60, 250, 70}));
  EXPECT_EQ(next->GetPos(), (Rect{50, 70, 250, 80}));
  // The point lies in next's rect (50..250 by 70..80) as well as in the floating one.
  EXPECT_EQ(col.FindAt({60, 70}), floating);  // on top of the flow
}

TEST(Layout, TabShowsOnePage) {
  ui::TabLayout tabs;
  tabs.ApplyAttributeList("selectedid=\"1\"");
  auto* p0 = Child<ui::Control>(tabs, "");
  auto* p1 = Child<ui::Control>(tabs, "");
  auto* p2 = Child<ui::Control>(tabs, "padding=\"1,1,1,1\"");
  EXPECT_EQ(tabs.GetCurSel(), 1);
  EXPECT_FALSE(p0->IsVisible());
  EXPECT_TRUE(p1->IsVisible());
  // Indexes run 0..2 for the three pages, so 3 and -1 are refused and the selection stays on 2.
  EXPECT_TRUE(tabs.SelectItem(2));
  EXPECT_FALSE(tabs.SelectItem(3));
  EXPECT_FALSE(tabs.SelectItem(-1));
  tabs.SetPos({0, 0, 40, 30});
  EXPECT_FALSE(p1->IsVisible());
  // Only the shown page is laid out; its padding of 1 is taken from the 40 by 30 area.
  EXPECT_EQ(p2->GetPos(), (Rect{1, 1, 39, 29}));
  tabs.Remove(p2);  // the shown page goes: the one before it shows
  EXPECT_EQ(tabs.GetCurSel(), 1);
  EXPECT_TRUE(p1->IsVisible());
}

TEST(Layout, ScrollPositionIsClampedToWhatTheChildrenNeed) {
  ui::VerticalLayout area;
  area.ApplyAttributeList("vscrollbar=\"true\"");
  for (int i = 0; i < 4; ++i) Child<ui::Control>(area, "height=\"250\"");
  area.SetPos({0, 0, 300, 400});
  // Four rows of 250 need 1000 px in a 400 px view, so the range is 1000 - 400 = 600.
  EXPECT_EQ(area.GetScrollRange(), (ui::Size{0, 600}));
  struct Case {
    int want;
    int got;
  };
  for (const Case c : {Case{0, 0}, Case{170, 170}, Case{345, 345}, Case{585, 585}, Case{900, 600},
                       Case{-5, 0}}) {
    area.SetScrollPos({0, c.want});
    EXPECT_EQ(area.GetScrollPos().cy, c.got) << c.want;
  }
  area.SetScrollPos({0, 345});
  // Item 1 sits at 250..500 unscrolled; minus 345 that is -95..155.
  EXPECT_EQ(area.GetItemAt(1)->GetPos(), (Rect{0, -95, 300, 155}));
  // Growing the view shrinks the range and pulls the position back.
  area.SetPos({0, 0, 300, 900});
  // At 900 high the range is 1000 - 900 = 100, so 345 is clamped to 100.
  EXPECT_EQ(area.GetScrollPos().cy, 100);
  // Without a scroll bar nothing scrolls.
  ui::VerticalLayout plain;
  Child<ui::Control>(plain, "height=\"1000\"");
  plain.SetPos({0, 0, 10, 10});
  plain.SetScrollPos({0, 50});
  EXPECT_EQ(plain.GetScrollPos().cy, 0);
}

// The node-list row as the list builds it: the cells land where the row's
// widths and paddings put them.
TEST(Layout, NodeRowCells) {
  ui::List list;
  auto* row = new ui::ListContainerElement();
  row->ApplyAttributeList("height=\"35\" ");
  auto* body = new ui::HorizontalLayout();
  body->ApplyAttributeList("float=\"false\" ");
  auto* first = Child<ui::HorizontalLayout>(*body, "name=\"first_area\" float=\"false\" width=\"180\" ");
  auto* flag = Child<ui::Control>(*first, "name=\"flag_ico\" float=\"false\" padding=\"10,12,0,0\" width=\"16\" height=\"12\" bkimage=\"usa.png\"");
  auto* name = Child<ui::Label>(*first, "textcolor=\"#FF666666\" font=\"2\" align=\"left\" textpadding=\"13,12,0,0\"");
  auto* desc = Child<ui::Label>(*body, "textcolor=\"#FF666666\" float=\"false\" width=\"312\" align=\"left\" textpadding=\"0,12,0,0\" font=\"2\" ");
  auto* delay = Child<ui::Label>(*body, "align=\"left\" textcolor=\"#FF666666\" textpadding=\"0,12,0,0\" width=\"75\" font=\"2\" ");
  auto* last = Child<ui::HorizontalLayout>(*body, "name=\"last_area\" float=\"false\" width=\"95\" ");
  auto* barBox = Child<ui::Container>(*last, "float=\"false\" inset=\"0,2,0,2\" align=\"center\" height=\"11\" padding=\"0,12,0,0\" width=\"50\"");
  auto* bar = Child<ui::Progress>(*barBox, "align=\"center\"");
  auto* percent = Child<ui::Label>(*last, "align=\"left\" textcolor=\"#FF666666\" textpadding=\"2,0,0,0\" textpadding=\"0,12,0,0\" font=\"2\" ");
  auto* ip = Child<ui::Label>(*body, "");
  // With ip hidden, last is the final child that takes room; it ends at 662, leaving 662..700
  // unfilled.
  ip->SetVisible(false);
  row->Add(body);
  list.Add(row);
  list.SetPos({0, 0, 700, 300});
  EXPECT_EQ(row->GetPos(), (Rect{0, 0, 700, 35}));
  EXPECT_EQ(first->GetPos(), (Rect{0, 0, 180, 35}));
  EXPECT_EQ(flag->GetPos(), (Rect{10, 12, 26, 24}));
  EXPECT_EQ(name->GetPos(), (Rect{26, 0, 180, 35}));
  EXPECT_EQ(desc->GetPos(), (Rect{180, 0, 492, 35}));
  EXPECT_EQ(delay->GetPos(), (Rect{492, 0, 567, 35}));
  EXPECT_EQ(last->GetPos(), (Rect{567, 0, 662, 35}));
  // barBox is pushed 12 down by its padding and is 11 high: 12..23, and 50 wide from last's left
  // edge.
  EXPECT_EQ(barBox->GetPos(), (Rect{567, 12, 617, 23}));
  // The container's inset of 2 at top and bottom leaves the bar 14..21.
  EXPECT_EQ(bar->GetPos(), (Rect{567, 14, 617, 21}));
  EXPECT_EQ(percent->GetPos(), (Rect{617, 0, 662, 35}));
}

TEST(Layout, ListRowsStackAndScroll) {
  ui::List list;
  for (int i = 0; i < 10; ++i) Child<ui::ListContainerElement>(list, "height=\"35\"");
  list.SetPos({0, 0, 100, 100});
  // Ten rows of 35 need 350 px; the view is 100, so the range is 250.
  EXPECT_EQ(list.GetScrollRange().cy, 250);
  EXPECT_EQ(list.GetItemAt(9)->GetPos(), (Rect{0, 315, 100, 350}));
  list.SelectItem(9);
  // Selecting a row out of view scrolls it in.
  EXPECT_EQ(list.GetScrollPos().cy, 250);
  // Selecting row 9 scrolls by the full 250, so 315..350 becomes 65..100, the bottom of the view.
  EXPECT_EQ(list.GetItemAt(9)->GetPos(), (Rect{0, 65, 100, 100}));
}

}  // namespace
