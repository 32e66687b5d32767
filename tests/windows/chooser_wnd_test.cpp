// The protocol and route choosers on the headless back end: what they list
// and highlight, where they open, and how a choice reaches the main window.
#include "ui/controls/button.h"
#include "ui/controls/list.h"
#include "ui/core/control.h"
#include "windows/protocol_wnd.h"
#include "windows/route_wnd.h"
#include "windows_fixture.h"

namespace {

// The two buttons the choosers attach to; each choice reaches the owner with one of these buttons
// as its sender, which is what Choices() filters on.
constexpr const char* kOwner = R"(<Window size="800,572">
  <VerticalLayout><HorizontalLayout height="30">
    <Button name="btnProtocol" width="60"/><Button name="btnRoute" width="60"/>
  </HorizontalLayout></VerticalLayout>
</Window>)";

// Text colour of the current row; every other row is drawn in kGrey.
constexpr ui::Color kWhite = 0xFFFFFFFF;
constexpr ui::Color kGrey = 0xFF666666;

class ChooserTest : public WindowsTest {
 protected:
  // The owner is shown and pumped before FindControl so its layout exists; a failed ASSERT here
  // aborts the test before any chooser opens.
  void SetUp() override {
    WindowsTest::SetUp();
    ASSERT_TRUE(owner.Create(nullptr, "volan", ui::UIWS_OVERLAPPEDWINDOW, 0, 0, 0, 800, 572));
    owner.ShowWindow(true, true);
    drv.Pump();
    protocolBtn = owner.pm.FindControl("btnProtocol");
    routeBtn = owner.pm.FindControl("btnRoute");
    ASSERT_TRUE(protocolBtn && routeBtn);
  }
  // Destroying the owner also takes any chooser left open with it, as GoesWithItsOwnerWindow
  // checks.
  void TearDown() override {
    owner.Destroy();
    WindowsTest::TearDown();
  }
  // Attaching must come before ShowAt: with no owner control, ShowAt creates no window (see
  // WindowFacts). The pump lets the shown window settle before the test inspects it.
  template <typename W>
  W* Open(W* chooser, ui::Control* button, ui::Point at = {300, 300}) {
    chooser->AttachToOwner(button);
    chooser->ShowAt(at.x, at.y);
    drv.Pump();
    return chooser;
  }
  CProtocolWnd* OpenProtocol(std::string current, std::vector<std::string> list,
                             ui::Point at = {300, 300}) {
    return Open(new CProtocolWnd(std::move(current), std::move(list)), protocolBtn, at);
  }
  CRouteWnd* OpenRoute(int mode, ui::Point at = {300, 300}) {
    return Open(new CRouteWnd(mode), routeBtn, at);
  }
  // What the owner window was told apart from its own controls' chatter.
  std::vector<std::string> Choices() const {
    std::vector<std::string> out;
    for (const auto& s : owner.seen)
      if (s.sender == protocolBtn || s.sender == routeBtn) out.push_back(s.type);
    return out;
  }
  // Yields null both when the name is missing and when the control is not a Label, so callers
  // assert on it.
  static ui::Label* LabelIn(ui::WindowWnd& w, const char* name) {
    return dynamic_cast<ui::Label*>(w.GetPaintManager()->FindControl(name));
  }

  RecordingWnd owner{kOwner};
  ui::Control* protocolBtn = nullptr;
  ui::Control* routeBtn = nullptr;
};

// Modes map onto three rows: 0 and 1 give row 0, 2 gives row 1, and 3 and 4 give row 2. For mode
// 3, "By domain" is selected and white while the other two rows are grey.
TEST_F(ChooserTest, RouteModeHighlightsItsRow) {
  const struct {
    int mode;
    int row;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}};
  const char* const names[] = {"route_ipscope", "route_global", "route_domain"};
  const char* const texts[] = {"Smart", "Global", "By domain"};
  for (const auto& c : cases) {
    CRouteWnd* route = OpenRoute(c.mode);
    auto* list = dynamic_cast<ui::List*>(drv.Find(*route, "listRoute"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCurSel(), c.row) << "mode " << c.mode;
    for (int i = 0; i < 3; ++i) {
      ui::Label* item = LabelIn(*route, names[i]);
      ASSERT_NE(item, nullptr) << names[i];
      EXPECT_EQ(item->GetText(), texts[i]);
      EXPECT_EQ(item->GetTextColor(), i == c.row ? kWhite : kGrey) << "mode " << c.mode << " row " << i;
    }
    EXPECT_TRUE(route->IsVisible()) << "selecting the current row must not hide it";
    // Closing and pumping leaves no chooser open when the next case starts.
    route->Close(1);
    drv.Pump();
  }
}

TEST_F(ChooserTest, ProtocolRowsFollowTheListWithTheCurrentOneMarked) {
  // "OVPN-UDP" sits at index 1, so row 1 is both the list's selection and the only white row.
  CProtocolWnd* chooser = OpenProtocol("OVPN-UDP", {"PPTP", "OVPN-UDP", "SSTP", "AUTO"});
  auto* list = dynamic_cast<ui::List*>(drv.Find(*chooser, "listProtocol"));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetCount(), 4);
  const char* const names[] = {"PPTP", "OVPN-UDP", "SSTP", "AUTO"};
  const char* const texts[] = {"PPTP", "OpenVPN UDP", "SSTP", "Automatic"};  // no text: the name
  for (int i = 0; i < 4; ++i) {
    ui::Control* row = list->GetItemAt(i);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetName(), names[i]);
    EXPECT_EQ(row->GetFixedHeight(), 25);
    auto* row_c = dynamic_cast<ui::Container*>(row);
    ASSERT_TRUE(row_c && row_c->GetCount() == 1);
    auto* button = dynamic_cast<ui::Button*>(row_c->GetItemAt(0));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetName(), names[i]);
    EXPECT_EQ(button->GetText(), texts[i]);
    EXPECT_EQ(button->GetFixedHeight(), 15);
    // Text is inset 20 px from the left and 5 px from the top of the 15 px button.
    EXPECT_EQ(button->GetTextPadding(), (ui::Rect{20, 5, 0, 0}));
    EXPECT_EQ(button->GetFont(), 0);
    EXPECT_EQ(button->GetHotTextColor(), kWhite);
    EXPECT_EQ(button->GetPushedTextColor(), kWhite);
    EXPECT_EQ(button->GetTextColor(), i == 1 ? kWhite : kGrey) << names[i];
  }
  EXPECT_EQ(list->GetCurSel(), 1);
}

// Both the row and its button carry the protocol name; either click gives it.
TEST_F(ChooserTest, AChoiceIsPostedToTheOwnerControlAfterTheChooserHid) {
  const struct {
    const char* current;
    std::vector<std::string> list;
    const char* click;
    bool onRow;
  } cases[] = {
      {"AUTO", {"AUTO"}, "AUTO", false},
      {"PPTP", {"PPTP", "L2TP", "AUTO"}, "L2TP", false},
      {"PPTP", {"PPTP", "L2TP", "AUTO"}, "AUTO", true},
  };
  for (const auto& c : cases) {
    owner.seen.clear();
    CProtocolWnd* chooser = OpenProtocol(c.current, c.list);
    auto* list = dynamic_cast<ui::List*>(drv.Find(*chooser, "listProtocol"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), static_cast<int>(c.list.size()));
    ui::Control* target = drv.Find(*chooser, c.click);
    ASSERT_NE(target, nullptr);
    if (c.onRow) {
      // The row's own margin, below its button.
      const ui::Rect r = target->GetPos();
      // A row is 25 px tall and its button 15, so 3 px above the row's bottom lies outside the
      // button.
      ASSERT_TRUE(drv.ClickAt(*chooser, {r.left + 30, r.bottom - 3}));
    } else {
      ASSERT_TRUE(drv.Click(*chooser, c.click));
    }
    EXPECT_FALSE(chooser->IsVisible()) << c.click;
    // The chooser hides during the click itself, but the choice arrives only after the pump, so it
    // is posted rather than sent.
    EXPECT_TRUE(Choices().empty()) << "posted, not handled during the click";
    drv.Pump();
    EXPECT_EQ(Choices(), std::vector<std::string>{c.click});
    for (const auto& s : owner.seen)
      if (s.type == c.click) {
        EXPECT_EQ(s.sender, protocolBtn);
      }
    // MenuWnd is the protocol chooser's window class (see WindowFacts).
    EXPECT_EQ(drv.FindWindowByClass("MenuWnd"), nullptr) << "a hidden chooser closes";
  }
}

TEST_F(ChooserTest, EachRouteModeIsPostedToTheOwnerControl) {
  for (const char* item : {"route_ipscope", "route_global", "route_domain"}) {
    owner.seen.clear();
    // Each pass opens with mode 2, so clicking route_global picks the row that is already current
    // and must still post it.
    CRouteWnd* route = OpenRoute(2);
    ASSERT_TRUE(drv.Click(*route, item)) << item;
    EXPECT_FALSE(route->IsVisible());
    EXPECT_TRUE(Choices().empty()) << "posted, not sent";
    drv.Pump();
    EXPECT_EQ(Choices(), std::vector<std::string>{item});
    for (const auto& s : owner.seen)
      if (s.type == item) {
        EXPECT_EQ(s.sender, routeBtn);
      }
    EXPECT_EQ(drv.FindWindowByClass("RouteWnd"), nullptr);
  }
}

// Worked numbers: a one-row protocol chooser at (300,300) opens at x 306 and y 300-19-12 = 269.
// The route chooser opens at y 300-52+6 = 254. At (1270,795), 1276+150 exceeds 1280 and 764+39
// exceeds 800, so it is pushed to (1130,761). At y 20 the top is -11 and stays there.
TEST_F(ChooserTest, OpensBesideThePointAndStaysInTheWorkArea) {
  // Work area 1280 x 800; the protocol chooser with one row is 150 x 39,
  // the route chooser 210 x 104.
  const struct {
    bool route;
    ui::Point at;
    ui::Point want;
  } cases[] = {
      {false, {300, 300}, {306, 300 - 19 - 12}},
      {true, {300, 300}, {306, 300 - 52 + 6}},
      {false, {1270, 795}, {1280 - 150, 800 - 39}},  // bottom-right: up and left
      {true, {1270, 790}, {1280 - 210, 800 - 104}},
      {false, {10, 20}, {16, 20 - 19 - 12}},  // above the work area: left there
  };
  for (const auto& c : cases) {
    ui::WindowWnd* w = c.route ? static_cast<ui::WindowWnd*>(OpenRoute(0, c.at))
                               : static_cast<ui::WindowWnd*>(OpenProtocol("AUTO", {"AUTO"}, c.at));
    const ui::Rect r = w->GetWindowRect();
    EXPECT_EQ((ui::Point{r.left, r.top}), c.want) << (c.route ? "route " : "protocol ") << c.at.x;
    EXPECT_TRUE(w->IsVisible());
    w->Close(1);
    drv.Pump();
  }
}

// The protocol chooser is as tall as its rows (25 px each, 6 px above and
// below, a 1 px border), placed by that height.
TEST_F(ChooserTest, ProtocolChooserFitsTheOfferedRows) {
  const std::vector<std::string> all = {"PPTP", "L2TP", "OVPN-UDP", "OVPN-TCP", "OVPN-UDP+",
                                        "OVPN-TCP+", "IPSEC", "SSTP", "AUTO"};
  // Taking the last n names always includes AUTO, the current protocol.
  for (size_t n : {1u, 4u, 9u}) {
    std::vector<std::string> offered(all.end() - static_cast<long>(n), all.end());
    CProtocolWnd* chooser = OpenProtocol("AUTO", offered);
    const ui::Rect r = chooser->GetWindowRect();
    // Here 14 is two 6 px insets plus two 1 px border lines. For n = 4, h = 114 and the top is
    // 300-57-12 = 231.
    const int h = 14 + 25 * static_cast<int>(n);
    EXPECT_EQ(r.Height(), h) << n;
    EXPECT_EQ(r.Width(), 150) << n;
    EXPECT_EQ(r.top, 300 - h / 2 - 12) << n;
    auto* list = dynamic_cast<ui::List*>(drv.Find(*chooser, "listProtocol"));
    ASSERT_NE(list, nullptr);
    // Painting lays out the rows, so their positions can be read.
    drv.Paint(*chooser);
    const ui::Rect last = list->GetItemAt(static_cast<int>(n) - 1)->GetPos();
    // The last row's bottom, h - 7, leaves the 6 px inset and the 1 px border below it, even with
    // all nine rows.
    EXPECT_EQ(last.bottom, h - 7) << n << ": the last row ends above the bottom inset";
    EXPECT_EQ(list->GetScrollRange().cy, 0) << n;
    chooser->Close(1);
    drv.Pump();
  }
}

TEST_F(ChooserTest, WindowFacts) {
  for (bool route : {false, true}) {
    ui::WindowWnd* w = route ? static_cast<ui::WindowWnd*>(OpenRoute(0))
                             : static_cast<ui::WindowWnd*>(OpenProtocol("AUTO", {"AUTO"}));
    // The protocol chooser registers as MenuWnd and the route chooser as RouteWnd; the other tests
    // search for windows by these names.
    EXPECT_EQ(w->GetWindowClassName(), route ? "RouteWnd" : "MenuWnd");
    EXPECT_EQ(w->GetOwner(), &owner);
    EXPECT_TRUE(w->GetStyle() & ui::UIWS_POPUP);
    EXPECT_TRUE(w->GetExStyle() & ui::UIWS_EX_TOOLWINDOW);
    // Both choosers are clipped to a region with 3 by 3 rounded corners.
    EXPECT_EQ(drv.RoundRegion(*w), (ui::Size{3, 3}));
    // The wheel message is answered with 0 and leaves the chooser open.
    EXPECT_EQ(w->SendMessage(ui::UIMSG_MOUSEWHEEL, ui::MakeWheelParam(-120)), 0);
    EXPECT_TRUE(w->IsVisible()) << "the wheel changes nothing";
    w->Close(1);
    drv.Pump();
  }
  // With a null owner control, neither AttachToOwner nor ShowAt creates a window.
  CRouteWnd lonely(1);
  lonely.AttachToOwner(nullptr);
  EXPECT_FALSE(lonely.IsWindow());
  lonely.ShowAt(10, 10);
  EXPECT_FALSE(lonely.IsWindow());
}

TEST_F(ChooserTest, AClickOutsideHidesWithoutAChoice) {
  for (bool route : {false, true}) {
    owner.seen.clear();
    ui::WindowWnd* w = route ? static_cast<ui::WindowWnd*>(OpenRoute(3))
                             : static_cast<ui::WindowWnd*>(OpenProtocol("AUTO", {"PPTP", "AUTO"}));
    ASSERT_TRUE(w->IsVisible());
    // Focus moving inside the chooser keeps it open.
    w->SendMessage(ui::UIMSG_KILLFOCUS, reinterpret_cast<ui::MsgParamW>(w));
    EXPECT_TRUE(w->IsVisible());
    // A click in the owner window hides the chooser and posts nothing.
    ASSERT_TRUE(drv.ClickAt(owner, {400, 300}));
    EXPECT_FALSE(w->IsVisible());
    drv.Pump();
    EXPECT_TRUE(Choices().empty());
    // Once hidden, the chooser's window is gone as well, not merely invisible.
    EXPECT_EQ(drv.FindWindowByClass(route ? "RouteWnd" : "MenuWnd"), nullptr);
  }
}

TEST_F(ChooserTest, EscapeClosesWithoutAChoice) {
  for (bool route : {false, true}) {
    owner.seen.clear();
    ui::WindowWnd* w = route ? static_cast<ui::WindowWnd*>(OpenRoute(2))
                             : static_cast<ui::WindowWnd*>(OpenProtocol("PPTP", {"PPTP", "AUTO"}));
    // Escape both hides and closes the chooser; the owner stays alive and receives no choice.
    drv.PressKey(*w, ui::UIVK_ESCAPE);
    drv.Pump();
    EXPECT_EQ(drv.FindWindowByClass(route ? "RouteWnd" : "MenuWnd"), nullptr);
    EXPECT_TRUE(Choices().empty());
    EXPECT_TRUE(owner.IsWindow());
  }
}

TEST_F(ChooserTest, GoesWithItsOwnerWindow) {
  // Neither chooser is closed here; destroying the owner alone must remove both of them.
  OpenRoute(0);
  OpenProtocol("AUTO", {"AUTO"});
  owner.Destroy();
  drv.Pump();
  EXPECT_EQ(drv.FindWindowByClass("RouteWnd"), nullptr);
  EXPECT_EQ(drv.FindWindowByClass("MenuWnd"), nullptr);
}

}  // namespace
