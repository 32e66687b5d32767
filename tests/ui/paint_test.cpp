// What a paint pass draws for each control state (the repaint after each
// change: behaviour_paint_test.cpp, on every back end).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "skin/zip_builder.h"
#include "paint_layout.h"
#include "test_window.h"
#include "ui/controls/button.h"
#include "ui/controls/edit.h"
#include "ui/core/container.h"
#include "ui/backend/headless/headless.h"
#include "ui/controls/label.h"
#include "ui/controls/list.h"
#include "ui/controls/progress.h"
#include "ui/skin/skin_package.h"

namespace {

using uitest::TestWindow;

const char* const kLayout = uitest::kPaintLayout;

class PaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::SetSkinPackage(uitest::PaintSkin());
    wnd = std::make_unique<TestWindow>(kLayout);
    ASSERT_TRUE(wnd->Create(nullptr, "paint", ui::UIWS_POPUP, 0, 0, 0, 300, 300));
    wnd->ShowWindow();
    driver.Pump();
  }
  void TearDown() override {
    wnd->Destroy();
    ui::SetSkinPackage(nullptr);
  }
  // Image ops drawn inside the named control.
  std::vector<ui::PaintOp> ImagesIn(const std::string& name) {
    const ui::Rect box = driver.Find(*wnd, name)->GetPos();
    std::vector<ui::PaintOp> out;
    for (const ui::PaintOp& op : driver.Paint(*wnd)) {
      if (op.kind == ui::PaintOp::Image && !op.rect.Intersect(box).IsEmpty()) out.push_back(op);
    }
    return out;
  }
  std::vector<std::string> FilesIn(const std::string& name) {
    std::vector<std::string> out;
    for (const auto& op : ImagesIn(name)) out.push_back(op.text);
    return out;
  }
  ui::HeadlessDriver driver;
  std::unique_ptr<TestWindow> wnd;
};

TEST_F(PaintTest, FindControlAsChecksTheType) {
  EXPECT_NE(wnd->pm.FindControlAs<ui::Button>("btn"), nullptr);
  EXPECT_NE(wnd->pm.FindControlAs<ui::Label>("btn"), nullptr);  // a button is a label
  EXPECT_EQ(wnd->pm.FindControlAs<ui::List>("btn"), nullptr);
  EXPECT_EQ(wnd->pm.FindControlAs<ui::Button>("nosuch"), nullptr);
}

TEST_F(PaintTest, ControlStateSelectsTheImage) {
  auto* btn = driver.Find(*wnd, "btn");
  const ui::Point in = btn->GetPos().Center();
  using V = std::vector<std::string>;
  EXPECT_EQ(FilesIn("btn"), V{"images/n.png"});
  driver.MouseMove(*wnd, in);
  EXPECT_EQ(FilesIn("btn"), V{"images/h.png"});
  wnd->Dispatch(ui::UIMSG_LBUTTONDOWN, 1, ui::MakePointParam(in));
  EXPECT_EQ(FilesIn("btn"), V{"images/p.png"});
  wnd->Dispatch(ui::UIMSG_LBUTTONUP, 0, ui::MakePointParam(in));
  btn->SetEnabled(false);
  EXPECT_EQ(FilesIn("btn"), V{"images/d.png"});

  // Its caption is centred by default.
  btn->SetText("Go");
  bool centred = false;
  for (const ui::PaintOp& op : driver.Paint(*wnd))
    if (op.kind == ui::PaintOp::String && op.text == "Go") centred = op.align & ui::ALIGN_CENTER;
  EXPECT_TRUE(centred);

  EXPECT_EQ(FilesIn("opt"), V{"images/n.png"});
  static_cast<ui::Option*>(driver.Find(*wnd, "opt"))->Selected(true);
  EXPECT_EQ(FilesIn("opt"), V{"images/s.png"});

  // The list's own row images: hot row, then the selected one.
  auto& list = *static_cast<ui::List*>(driver.Find(*wnd, "list"));
  EXPECT_EQ(FilesIn("row0"), V{});
  driver.MouseMove(*wnd, driver.Find(*wnd, "row0")->GetPos().Center());
  EXPECT_EQ(FilesIn("row0"), V{"images/rowhot.png"});
  list.SelectItem(1);
  EXPECT_EQ(FilesIn("row1"), V{"images/rowsel.png"});
}

TEST_F(PaintTest, ImageAttributesAreResolvedBeforeTheBackEnd) {
  // Progress at 25 %: a quarter of the bar, from the first quarter of the image.
  const ui::Rect bar = driver.Find(*wnd, "bar")->GetPos();
  auto fill = ImagesIn("bar");
  ASSERT_EQ(fill.size(), 1u);
  EXPECT_EQ(fill[0].rect, (ui::Rect{bar.left, bar.top, bar.left + 25, bar.bottom}));
  EXPECT_EQ(fill[0].source, (ui::Rect{0, 0, 25, 8}));

  // Nine slices: corners keep 2 px, the middle stretches.
  const ui::Rect box = driver.Find(*wnd, "sliced")->GetPos();
  auto slices = ImagesIn("sliced");
  ASSERT_EQ(slices.size(), 9u);
  EXPECT_EQ(slices[0].rect, (ui::Rect{box.left, box.top, box.left + 2, box.top + 2}));
  EXPECT_EQ(slices[0].source, (ui::Rect{0, 0, 2, 2}));
  EXPECT_EQ(slices[4].rect, (ui::Rect{box.left + 2, box.top + 2, box.right - 2, box.bottom - 2}));
  EXPECT_EQ(slices[4].source, (ui::Rect{2, 2, 8, 8}));

  // Source part, destination inside the control, fade.
  const ui::Rect part = driver.Find(*wnd, "part")->GetPos();
  auto p = ImagesIn("part");
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].source, (ui::Rect{10, 0, 30, 8}));
  EXPECT_EQ(p[0].rect, (ui::Rect{part.left + 5, part.top + 5, part.left + 25, part.top + 13}));
  EXPECT_EQ(p[0].alpha, 128);

  // A file the skin lacks draws nothing (no attribute text reaches the back end).
  driver.Find(*wnd, "part")->SetBkImage("images/missing.png");
  EXPECT_TRUE(ImagesIn("part").empty());
}

}  // namespace
