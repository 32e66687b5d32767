// The drawn scroll bar of a scrolling list: where it is drawn, dragging its
// thumb, paging by a click on the track, and that the rows under it stay
// reachable elsewhere.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "test_window.h"
#include "ui/backend/headless/headless.h"
#include "ui/controls/list.h"

namespace {

using uitest::TestWindow;

constexpr ui::Color kTrack = 0xFF111111;
constexpr ui::Color kThumb = 0xFF222222;

// Ten rows of 30 px in a 100 px list: 300 px of content, range 200. The bar
// is x 292..300; the thumb 100 * 100 / 300 = 33 px long, 67 px free to move.
std::string Layout() {
  std::string rows;
  for (int i = 0; i < 10; ++i) rows += "<ListContainerElement name=\"r" + std::to_string(i) + "\" height=\"30\"/>";
  return R"(<Window size="300,200"><VerticalLayout>
    <List name="list" height="100" scrolltrackcolor="#FF111111" scrollthumbcolor="#FF222222">)" +
         rows + R"(</List>
    <List name="short" height="100"><ListContainerElement height="30"/></List>
  </VerticalLayout></Window>)";
}

class ScrollBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wnd = std::make_unique<TestWindow>(Layout());
    ASSERT_TRUE(wnd->Create(nullptr, "scroll", ui::UIWS_POPUP, 0, 0, 0, 300, 200));
    wnd->ShowWindow();
    driver.Pump();
    list = wnd->pm.FindControlAs<ui::ListUI>("list");
    ASSERT_NE(list, nullptr);
  }
  void TearDown() override { wnd->Destroy(); }

  std::vector<ui::Rect> Fills(ui::Color c) {
    std::vector<ui::Rect> out;
    for (const ui::PaintOp& op : driver.Paint(*wnd))
      if (op.kind == ui::PaintOp::Fill && op.color == c) out.push_back(op.rect);
    return out;
  }
  void Mouse(uint32_t msg, int x, int y) {
    wnd->Dispatch(msg, msg == ui::UIMSG_LBUTTONDOWN ? 1 : 0, ui::MakePointParam({x, y}));
  }

  ui::HeadlessDriver driver;
  std::unique_ptr<TestWindow> wnd;
  ui::List* list = nullptr;
};

TEST_F(ScrollBarTest, BarIsDrawnOnlyWhereThereIsSomethingToScroll) {
  using R = std::vector<ui::Rect>;
  EXPECT_EQ(Fills(kTrack), (R{{292, 0, 300, 100}}));
  EXPECT_EQ(Fills(kThumb), (R{{292, 0, 300, 33}}));
  EXPECT_TRUE(wnd->pm.FindControlAs<ui::ListUI>("short")->GetScrollBarRect(true).IsEmpty());
  // The wheel moves the thumb too.
  driver.Wheel(*wnd, {100, 50}, -120);
  EXPECT_EQ(list->GetScrollPos().cy, 30);
  EXPECT_EQ(Fills(kThumb), (R{{292, 10, 300, 43}}));  // 67 * 30 / 200
}

TEST_F(ScrollBarTest, DraggingTheThumbScrollsInProportion) {
  const struct {
    int y;        // pointer during the drag (pressed at y 10, 10 px into the thumb)
    int scrolled; // the list's position afterwards
  } cases[] = {
      {10 + 33, 99},   // half way: 33 of 67 px -> 98.5 of 200, rounded
      {10 + 67, 200},  // the thumb at the end
      {500, 200},      // past the end: clamped
      {-300, 0},       // past the start
      {10 + 20, 60},
  };
  Mouse(ui::UIMSG_LBUTTONDOWN, 296, 10);
  for (const auto& c : cases) {
    driver.Paint(*wnd);
    Mouse(ui::UIMSG_MOUSEMOVE, 296, c.y);
    EXPECT_EQ(list->GetScrollPos().cy, c.scrolled) << c.y;
    // The thumb follows, and the rows moved with it: a repaint is pending.
    const ui::Rect thumb = list->GetScrollThumbRect(true);
    EXPECT_EQ(thumb.top, 67 * c.scrolled / 200) << c.y;
    EXPECT_TRUE(driver.RepaintPending(*wnd) || c.y == 500) << c.y;
    EXPECT_EQ(wnd->pm.FindControl("r2")->GetPos().top, 60 - c.scrolled) << c.y;
  }
  // Moving the pointer off the bar while the button is held still drags.
  Mouse(ui::UIMSG_MOUSEMOVE, 100, 10 + 67);
  EXPECT_EQ(list->GetScrollPos().cy, 200);
  Mouse(ui::UIMSG_LBUTTONUP, 100, 10 + 67);
  Mouse(ui::UIMSG_MOUSEMOVE, 100, 10);  // released: no more dragging
  EXPECT_EQ(list->GetScrollPos().cy, 200);
}

TEST_F(ScrollBarTest, ClickOnTheTrackPagesAndRowsStayClickable) {
  Mouse(ui::UIMSG_LBUTTONDOWN, 296, 90);  // below the thumb
  Mouse(ui::UIMSG_LBUTTONUP, 296, 90);
  EXPECT_EQ(list->GetScrollPos().cy, 90);  // a page: the view less 10 px
  Mouse(ui::UIMSG_LBUTTONDOWN, 296, 2);    // above it
  Mouse(ui::UIMSG_LBUTTONUP, 296, 2);
  EXPECT_EQ(list->GetScrollPos().cy, 0);
  // The bar's press never selects the row under it; a press beside it does.
  EXPECT_EQ(list->GetCurSel(), -1);
  ASSERT_TRUE(driver.ClickAt(*wnd, {100, 40}));
  EXPECT_EQ(list->GetCurSel(), 1);
}

}  // namespace
