// The drawn scroll bar of a scrolling list: where it is drawn. Dragging its
// thumb and paging by a click on the track: behaviour_input_test.cpp.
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

}  // namespace
