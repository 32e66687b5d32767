// What a paint pass draws for each control state, and that every change
// that can alter pixels asks for a repaint.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "skin/zip_builder.h"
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

// Images of one colour each, so a drawn op names its state.
std::string Solid(int w, int h) { return testzip::Png(w, h, std::vector<uint8_t>(w * h * 4, 200)); }

std::shared_ptr<const ui::SkinPackage> TestSkin() {
  std::vector<testzip::File> files;
  for (const char* n : {"n", "h", "p", "d", "s", "rowhot", "rowsel", "bk"}) {
    files.push_back({std::string("images/") + n + ".png", Solid(10, 10), false});
  }
  files.push_back({"images/fill.png", Solid(100, 8), false});
  auto skin = std::make_shared<ui::SkinPackage>();
  EXPECT_TRUE(skin->OpenBytes(testzip::Build(files).bytes, "/nonexistent/", nullptr));
  return skin;
}

const char kLayout[] = R"(<Window size="300,300">
  <VerticalLayout>
    <Button name="btn" height="30" normalimage="images/n.png" hotimage="images/h.png"
            pushedimage="images/p.png" disabledimage="images/d.png"/>
    <Option name="opt" height="30" normalimage="images/n.png" selectedimage="images/s.png"/>
    <Progress name="bar" height="8" width="100" foreimage="images/fill.png" min="0" max="100" value="25"/>
    <Control name="sliced" height="40" bkimage="file='images/bk.png' corner='2,2,2,2'"/>
    <Control name="part" height="20" bkimage="file='images/fill.png' source='10,0,30,8' dest='5,5,25,13' fade='128'"/>
    <Label name="lab" height="20" text="hello"/>
    <List name="list" height="60" itemhotimage="images/rowhot.png" itemselectedimage="images/rowsel.png">
      <ListContainerElement name="row0" height="20"/>
      <ListContainerElement name="row1" height="20"/>
    </List>
    <TabLayout name="tabs" height="20"><Label text="a"/><Label text="b"/></TabLayout>
    <Edit name="ed" height="20" text="abc"/>
  </VerticalLayout>
</Window>)";

class PaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::SetSkinPackage(TestSkin());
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

TEST_F(PaintTest, EveryVisibleChangeAsksForARepaint) {
  auto* list = static_cast<ui::List*>(driver.Find(*wnd, "list"));
  const struct {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"text", [&] { driver.Find(*wnd, "lab")->SetText("changed"); }},
      {"hide", [&] { driver.Find(*wnd, "lab")->SetVisible(false); }},
      {"show", [&] { driver.Find(*wnd, "lab")->SetVisible(true); }},
      {"enable", [&] { driver.Find(*wnd, "btn")->SetEnabled(false); }},
      {"selection", [&] { list->SelectItem(0); }},
      {"tab page", [&] { static_cast<ui::TabLayout*>(driver.Find(*wnd, "tabs"))->SelectItem(1); }},
      {"list rebuild",
       [&] {
         list->RemoveAll();
         auto* row = new ui::ListContainerElement();
         row->SetFixedHeight(20);
         list->Add(row);
       }},
      {"layout", [&] { driver.Find(*wnd, "lab")->SetFixedHeight(30); }},
      {"progress", [&] { static_cast<ui::Progress*>(driver.Find(*wnd, "bar"))->SetValue(80); }},
      {"option", [&] { static_cast<ui::Option*>(driver.Find(*wnd, "opt"))->Selected(true); }},
      {"image", [&] { driver.Find(*wnd, "sliced")->SetBkImage("images/n.png"); }},
      {"colour", [&] { driver.Find(*wnd, "lab")->SetBkColor(0xFF102030); }},
      {"caret move", [&] {
         wnd->pm.SetFocus(driver.Find(*wnd, "ed"));
         driver.Paint(*wnd);
         driver.PressKey(*wnd, ui::UIVK_LEFT);
       }},
      {"caret blink", [&] { driver.AdvanceTime(600); }},
      {"selection by key", [&] { driver.PressKey(*wnd, ui::UIVK_HOME, true); }},
      {"edit selection", [&] { wnd->pm.FindControlAs<ui::EditUI>("ed")->SetSel(1, 2); }},
      {"pre-edit text", [&] { driver.Compose(*wnd, "x"); }},
      {"focus leaves the edit", [&] { wnd->pm.SetFocus(nullptr); }},
  };
  for (const auto& c : cases) {
    driver.Paint(*wnd);
    ASSERT_FALSE(driver.RepaintPending(*wnd)) << c.what;
    c.change();
    EXPECT_TRUE(driver.RepaintPending(*wnd)) << c.what;
  }
}

// Frame commands the window does not handle itself still act.
TEST_F(PaintTest, UnhandledSystemCommandsGetDefaultHandling) {
  wnd->SendMessage(ui::UIMSG_SYSCOMMAND, ui::UISC_MINIMIZE, 0);
  EXPECT_TRUE(wnd->IsIconic());
  wnd->SendMessage(ui::UIMSG_SYSCOMMAND, ui::UISC_RESTORE, 0);
  EXPECT_FALSE(wnd->IsIconic());
  wnd->SendMessage(ui::UIMSG_SYSCOMMAND, ui::UISC_MAXIMIZE, 0);
  EXPECT_TRUE(wnd->IsZoomed());
  wnd->SendMessage(ui::UIMSG_SYSCOMMAND, ui::UISC_CLOSE, 0);
  EXPECT_FALSE(wnd->IsWindow());
}

}  // namespace
