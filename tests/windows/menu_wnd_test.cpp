/*
 * Drives the menu pop-up through the headless driver. A fixture builds an owner window holding one
 * button, and each test attaches a fresh menu to that button, shows it at a point, and pumps
 * messages so that creation and layout complete. The tests cover four things: the menu's window
 * styles and texts; that a chosen entry is posted back to the owner, with the button as sender,
 * only after the menu hides; that Escape, focus loss or the owner's destruction close it; and how
 * ShowAt shifts it to stay inside the work area under the click.
 */
#include "ui/core/control.h"
#include "windows/menu_wnd.h"
#include "windows_fixture.h"

namespace {

constexpr const char* kOwner = R"(<Window size="800,572">
  <VerticalLayout><HorizontalLayout height="30"><Button name="menubtn" width="40"/></HorizontalLayout></VerticalLayout>
</Window>)";

class MenuTest : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    // The owner is created, shown and pumped before the lookup, because every test attaches its
    // menu to this button and reaches the owner window through it.
    ASSERT_TRUE(owner.Create(nullptr, "volan", ui::UIWS_OVERLAPPEDWINDOW, 0, 0, 0, 800, 572));
    owner.ShowWindow(true, true);
    drv.Pump();
    button = owner.pm.FindControl("menubtn");
    ASSERT_NE(button, nullptr);
  }
  void TearDown() override {
    owner.Destroy();
    WindowsTest::TearDown();
  }
  // Returns a menu that is already shown and pumped. It is heap-allocated and never deleted here;
  // the tests expect its window to go away once it closes.
  CMenuWnd* Open(int x, int y) {
    auto* menu = new CMenuWnd();
    menu->AttachToOwner(button);
    menu->ShowAt(x, y);
    drv.Pump();
    return menu;
  }
  // Keeps only recorded notifications whose type begins with "menu_", so other traffic to the
  // owner does not upset the equality checks.
  std::vector<std::string> OwnerSaw() const {
    std::vector<std::string> types;
    for (const auto& s : owner.seen)
      if (s.type.rfind("menu_", 0) == 0) types.push_back(s.type);
    return types;
  }

  RecordingWnd owner{kOwner};
  ui::Control* button = nullptr;
};

TEST_F(MenuTest, CreatedHiddenOverTheOwnerThenShownWithTexts) {
  auto* menu = new CMenuWnd();
  menu->AttachToOwner(button);
  // AttachToOwner alone creates the window, and leaves it hidden until ShowAt.
  ASSERT_TRUE(menu->IsWindow());
  EXPECT_EQ(menu->ownerControl, button);
  EXPECT_FALSE(menu->IsVisible());
  EXPECT_EQ(menu->GetOwner(), &owner);
  EXPECT_TRUE(menu->GetStyle() & ui::UIWS_POPUP);
  EXPECT_TRUE(menu->GetExStyle() & ui::UIWS_EX_TOOLWINDOW);
  menu->ShowAt(300, 200);
  drv.Pump();
  EXPECT_TRUE(menu->IsVisible());
  EXPECT_EQ(drv.RoundRegion(*menu), (ui::Size{3, 3}));
  const char* const texts[][2] = {{"setting", "Settings"}, {"home", "Home page"},
                                  {"help", "Help"},        {"navigater", "Navigation"},
                                  {"about", "about"}};  // no text for "about": its id shows
  for (const auto& t : texts) {
    ASSERT_NE(drv.Find(*menu, t[0]), nullptr) << t[0];
    EXPECT_EQ(drv.Find(*menu, t[0])->GetText(), t[1]);
  }
  drv.PressKey(*menu, ui::UIVK_ESCAPE);
  drv.Pump();
  EXPECT_EQ(drv.FindWindowByClass("MenuWnd"), nullptr) << "Escape closes the menu";
}

TEST_F(MenuTest, WithoutOwnerNothingIsCreated) {
  CMenuWnd menu;
  // With a null owner control no window is made, and a later ShowAt does not create one either.
  menu.AttachToOwner(nullptr);
  EXPECT_FALSE(menu.IsWindow());
  menu.ShowAt(10, 10);
  EXPECT_FALSE(menu.IsWindow());
}

TEST_F(MenuTest, EachEntryIsPostedToTheOwnerAfterTheMenuHid) {
  // Each pass opens a new menu, since choosing an entry closes the previous one.
  for (const char* item : {"menu_Setting", "menu_Home", "menu_Help", "menu_Navigater", "menu_About"}) {
    owner.seen.clear();
    CMenuWnd* menu = Open(200, 100);
    ASSERT_TRUE(drv.Click(*menu, item)) << item;
    EXPECT_FALSE(menu->IsVisible()) << item << ": chosen entry hides the menu";
    // Right after the click the owner has seen nothing. The entry appears only after the next
    // pump, so it was posted rather than sent synchronously.
    EXPECT_TRUE(OwnerSaw().empty()) << "posted, not sent";
    drv.Pump();
    ASSERT_EQ(OwnerSaw(), std::vector<std::string>{item});
    for (const auto& s : owner.seen) {
      if (s.type == item) {
        EXPECT_EQ(s.sender, button);
      }
    }
    EXPECT_EQ(drv.FindWindowByClass("MenuWnd"), nullptr) << item << ": hidden menu closes";
  }
}

TEST_F(MenuTest, ItemsOutsideTheFiveAreIgnored) {
  CMenuWnd* menu = Open(200, 100);
  // Names outside the five entries, including a lowercase variant, a plain id and the empty name,
  // must all be dropped.
  for (const char* name : {"menu_Exit", "menu_about", "setting", "menubtn", ""}) {
    ui::Control other;
    other.SetName(name);
    ui::NotifyMsg msg;
    msg.type = "itemclick";
    msg.sender = &other;
    menu->Notify(msg);
  }
  // An itemclick that carries no sender is ignored as well.
  ui::NotifyMsg noSender;
  noSender.type = "itemclick";
  menu->Notify(noSender);
  drv.Pump();
  EXPECT_TRUE(OwnerSaw().empty());
  EXPECT_TRUE(menu->IsVisible()) << "itemclick alone does not hide";
}

TEST_F(MenuTest, HidesWhenFocusGoesElsewhereAndSwallowsTheWheel) {
  CMenuWnd* menu = Open(200, 100);
  ASSERT_TRUE(menu->IsVisible());
  EXPECT_EQ(menu->SendMessage(ui::UIMSG_MOUSEWHEEL, ui::MakeWheelParam(-120)), 0);
  // A kill-focus whose new-focus argument is the menu itself counts as focus staying inside. Only
  // activating the owner hides the menu.
  menu->SendMessage(ui::UIMSG_KILLFOCUS,
                    reinterpret_cast<ui::MsgParamW>(static_cast<ui::WindowWnd*>(menu)));
  EXPECT_TRUE(menu->IsVisible()) << "focus staying in the menu";
  drv.Activate(owner);
  EXPECT_FALSE(menu->IsVisible());
  drv.Pump();
  EXPECT_EQ(drv.FindWindowByClass("MenuWnd"), nullptr);
}

TEST_F(MenuTest, GoesWithItsOwnerWindow) {
  Open(200, 100);
  ASSERT_NE(drv.FindWindowByClass("MenuWnd"), nullptr);
  owner.Destroy();
  drv.Pump();
  EXPECT_EQ(drv.FindWindowByClass("MenuWnd"), nullptr);
}

// A worked case: a click at 1270,790 would put the menu's far corner at 1410,952, past 1280,800.
// It therefore moves to 1280-140 = 1140 and 800-162 = 638. A point left of or above the area is
// kept as it is.
TEST_F(MenuTest, ShowAtKeepsTheMenuInTheWorkArea) {
  // The menu is 140 x 162; the work area 1280 x 800.
  const struct {
    ui::Point click;
    ui::Point at;
  } cases[] = {
      {{300, 200}, {300, 200}},      // room enough
      {{1270, 790}, {1140, 638}},    // bottom-right corner: up and left
      {{1200, 100}, {1140, 100}},    // right edge only
      {{100, 700}, {100, 638}},      // bottom edge only
      {{-60, -40}, {-60, -40}},      // above and left of the work area: stays
  };
  for (const auto& c : cases) {
    CMenuWnd* menu = Open(c.click.x, c.click.y);
    const ui::Rect r = menu->GetWindowRect();
    EXPECT_EQ((ui::Point{r.left, r.top}), c.at) << c.click.x << "," << c.click.y;
    EXPECT_EQ(r.Width(), 140);
    EXPECT_EQ(r.Height(), 162);
    EXPECT_TRUE(menu->IsVisible());
    // Closed before the next case, so every case starts with no menu.
    menu->Close(1);
    drv.Pump();
  }
}

TEST_F(MenuTest, ShowAtUsesTheMonitorUnderTheClick) {
  // The second area spans 1280..2560 across and 0..1000 down. A click at 2500,950 is clamped
  // against it, to 2560-140 = 2420 and 1000-162 = 838, not against the first area.
  drv.SetWorkAreas({{0, 0, 1280, 800}, {1280, 0, 2560, 1000}});
  CMenuWnd* menu = Open(2500, 950);
  const ui::Rect r = menu->GetWindowRect();
  EXPECT_EQ((ui::Point{r.left, r.top}), (ui::Point{2420, 838}));
}

}  // namespace

namespace {

// The menu's hover band is the list's row image, drawn under the pointer.
TEST_F(MenuTest, HoveredEntryDrawsTheListsHotImage) {
  CMenuWnd* menu = Open(300, 200);
  // Counts the painted image operations that use the hot row image. None is expected before
  // hovering; after the move over the Help row a repaint is pending and exactly one band is drawn.
  auto hot_images = [&] {
    int n = 0;
    for (const ui::PaintOp& op : drv.Paint(*menu))
      if (op.kind == ui::PaintOp::Image && op.text == "images/menu_hot.png") ++n;
    return n;
  };
  EXPECT_EQ(hot_images(), 0);
  ui::Control* row = drv.Find(*menu, "menu_Help");
  ASSERT_NE(row, nullptr);
  drv.MouseMove(*menu, row->GetPos().Center());
  EXPECT_TRUE(drv.RepaintPending(*menu));
  EXPECT_EQ(hot_images(), 1);
  menu->Close(1);
  drv.Pump();
}

}  // namespace
