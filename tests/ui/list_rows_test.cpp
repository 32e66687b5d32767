// Rows of a long list: only the rows in the list's view lay out their
// content, rows that make their content on first need make it once and
// only when needed, and a row knows its list without casts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "test_window.h"
#include "ui/backend/headless/headless.h"
#include "ui/controls/label.h"
#include "ui/controls/list.h"

namespace {

using uitest::TestWindow;

// A row that makes one label ("cell", 40 px wide after a 10 px padding)
// when first needed, and counts how often it did.
class LazyRow : public ui::ListContainerElement {
 public:
  explicit LazyRow(int* builds) : builds_(builds) { SetFixedHeight(30); }

 protected:
  void BuildContent() override {
    ++*builds_;
    auto* cell = new ui::Label();
    cell->SetName("cell");
    cell->SetFixedWidth(40);
    cell->SetPadding({10, 0, 0, 0});
    Add(cell);
  }

 private:
  int* builds_;
};

class ListRowsTest : public ::testing::Test {
 protected:
  // Ten rows of 30 px in a 100 px list: rows 0..3 touch the view.
  void SetUp() override {
    wnd = std::make_unique<TestWindow>(R"(<Window size="300,200"><VerticalLayout>
      <List name="list" height="100"/></VerticalLayout></Window>)");
    ASSERT_TRUE(wnd->Create(nullptr, "rows", ui::UIWS_POPUP, 0, 0, 0, 300, 200));
    list = wnd->pm.FindControlAs<ui::List>("list");
    ASSERT_TRUE(list);
    builds.assign(10, 0);
    for (int i = 0; i < 10; ++i) {
      rows.push_back(new LazyRow(&builds[static_cast<size_t>(i)]));
      list->Add(rows.back());
    }
    wnd->ShowWindow();
    driver.Pump();
    wnd->pm.UpdateLayout();
  }
  void TearDown() override {
    wnd->Destroy();
    driver.Pump();
  }
  int Built() const {
    int n = 0;
    for (int b : builds) n += b;
    return n;
  }

  ui::HeadlessDriver driver;
  std::unique_ptr<TestWindow> wnd;
  ui::List* list = nullptr;
  std::vector<LazyRow*> rows;
  std::vector<int> builds;
};

TEST_F(ListRowsTest, OnlyRowsInViewAreBuiltAndLaidOut) {
  EXPECT_EQ(builds, (std::vector<int>{1, 1, 1, 1, 0, 0, 0, 0, 0, 0}));
  // Every row has its place, built or not.
  const int top = list->GetPos().top;
  EXPECT_EQ(rows[9]->GetPos().top, top + 270);
  EXPECT_EQ(rows[9]->GetPos().bottom, top + 300);
  EXPECT_EQ(rows[9]->GetCount(), 0);
  // A row in view has its content laid out inside it.
  const ui::Rect cell0 = rows[0]->FindByName("cell")->GetPos();
  EXPECT_EQ(cell0, (ui::Rect{rows[0]->GetPos().left + 10, top, rows[0]->GetPos().left + 50, top + 30}));
  // A walk over the tree by name sees only built rows and builds nothing.
  EXPECT_EQ(wnd->pm.FindControl("cell"), rows[0]->FindByName("cell"));
  EXPECT_EQ(Built(), 4);
  // A search inside a row builds that row.
  EXPECT_TRUE(rows[8]->FindByName("cell"));
  EXPECT_EQ(builds[8], 1);
  // Scrolling to the end lays out (and builds) the rows that come into view;
  // nothing is built twice.
  list->SetScrollPos({0, 200});
  wnd->pm.UpdateLayout();
  EXPECT_EQ(builds, (std::vector<int>{1, 1, 1, 1, 0, 0, 1, 1, 1, 1}));
  const ui::Rect row9 = rows[9]->GetPos();
  EXPECT_EQ(row9.top, top + 70);
  EXPECT_EQ(rows[9]->FindByName("cell")->GetPos(),
            (ui::Rect{row9.left + 10, row9.top, row9.left + 50, row9.bottom}));
  // The pointer over a row reaches its content.
  EXPECT_EQ(wnd->pm.FindControl(ui::Point{row9.left + 20, row9.top + 5}),
            rows[9]->FindByName("cell"));
}

TEST_F(ListRowsTest, ClicksSelectRowsAndARowOutsideAListHasNoOwner) {
  EXPECT_EQ(rows[3]->GetOwnerList(), list);
  const ui::Rect r = rows[2]->GetPos();
  driver.ClickAt(*wnd, {r.left + 100, r.top + 5});
  EXPECT_EQ(list->GetCurSel(), 2);
  EXPECT_TRUE(rows[2]->IsSelected());
  // Down moves over rows only.
  list->Add(new ui::Label());
  list->SelectItem(9);
  ui::UIEvent down;
  down.type = ui::EventType::KeyDown;
  down.key = ui::UIVK_DOWN;
  list->DoEvent(down);
  EXPECT_EQ(list->GetCurSel(), 9);

  ui::VerticalLayout box;
  auto* stray = new ui::ListContainerElement();
  box.Add(stray);
  EXPECT_EQ(stray->GetOwnerList(), nullptr);
  EXPECT_FALSE(stray->Select());
}

}  // namespace
