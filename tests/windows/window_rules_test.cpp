#include "ui/core/control.h"
#include "ui/skin/skin_package.h"
#include "windows/about_frame.h"
#include "windows/pop_box.h"
#include "windows/window_rules.h"
#include "windows_fixture.h"

namespace {

// A dialog under the common rules, built from layout text.
class RulesDialog : public RecordingWnd {
 public:
  using RecordingWnd::RecordingWnd;

 protected:
  ui::MsgResult HandleMessage(uint32_t msg, ui::MsgParamW w, ui::MsgParamL l) override {
    ui::MsgResult result = 0;
    if (msg != ui::UIMSG_CREATE && windows::HandleDialogFrame(*this, pm, msg, w, l, result))
      return result;
    return RecordingWnd::HandleMessage(msg, w, l);
  }
};

constexpr const char* kDialog = R"(<Window size="200,100" sizebox="4,5,6,7" caption="10,0,20,30">
  <VerticalLayout>
    <HorizontalLayout height="30">
      <Label name="caption_label"/>
      <Button name="caption_button" width="30"/>
      <Option name="caption_option" width="30"/>
      <Control width="20"/>
    </HorizontalLayout>
    <Label name="body"/>
  </VerticalLayout>
</Window>)";

TEST_F(WindowsTest, DialogHitTestAnswersByRegion) {
  RulesDialog dlg(kDialog);
  ASSERT_TRUE(dlg.Create(nullptr, "", ui::UIWS_POPUP, 0, 300, 200, 500, 300));
  dlg.ShowWindow(true, true);
  drv.Pump();
  ASSERT_EQ(dlg.GetClientRect(), (ui::Rect{0, 0, 200, 100})) << "layout size";
  // Label 0..120, button 120..150, option 150..180, spacer 180..200.
  const struct {
    ui::Point p;
    int answer;
  } cases[] = {
      {{1, 1}, ui::UIHT_TOPLEFT},       {{100, 2}, ui::UIHT_TOP},
      {{197, 4}, ui::UIHT_TOPRIGHT},    {{0, 50}, ui::UIHT_LEFT},
      {{194, 50}, ui::UIHT_RIGHT},      {{2, 95}, ui::UIHT_BOTTOMLEFT},
      {{100, 93}, ui::UIHT_BOTTOM},     {{199, 99}, ui::UIHT_BOTTOMRIGHT},
      {{50, 10}, ui::UIHT_CAPTION},     {{10, 29}, ui::UIHT_CAPTION},
      {{9, 10}, ui::UIHT_CLIENT},       // left of the caption band (inset 10), past the size box
      {{130, 10}, ui::UIHT_CLIENT},     // button in the band
      {{160, 10}, ui::UIHT_CLIENT},     // option in the band
      {{181, 10}, ui::UIHT_CLIENT},     // right inset of the band (20)
      {{50, 30}, ui::UIHT_CLIENT},      // below the band
      {{50, 60}, ui::UIHT_CLIENT},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(drv.HitTest(dlg, c.p), c.answer) << c.p.x << "," << c.p.y;
    const ui::Point screen = dlg.ClientToScreen(c.p);
    EXPECT_EQ(windows::DialogHitTest(dlg, dlg.pm, screen), c.answer) << c.p.x << "," << c.p.y;
  }
  // Maximised: no resizing edges, the caption band still drags.
  dlg.ShowWindowCmd(ui::UISW_SHOWMAXIMIZED);
  drv.Pump();
  ASSERT_TRUE(dlg.IsZoomed());
  EXPECT_EQ(drv.HitTest(dlg, {1, 50}), ui::UIHT_CLIENT);
  EXPECT_EQ(drv.HitTest(dlg, {50, 10}), ui::UIHT_CAPTION);
}

// Text fields in the caption band keep their clicks (caret, selection);
// the caller decides which classes stay "client".
TEST_F(WindowsTest, DialogHitTestLeavesTextControlsInTheBandClient) {
  RulesDialog dlg(R"(<Window size="200,100" caption="0,0,0,30">
  <VerticalLayout><HorizontalLayout height="30">
    <Label width="50"/><Edit name="e" width="50"/><Text name="t" width="50"/><Control/>
  </HorizontalLayout></VerticalLayout></Window>)");
  ASSERT_TRUE(dlg.Create(nullptr, "", ui::UIWS_POPUP, 0, 300, 200, 500, 300));
  dlg.ShowWindow(true, true);
  drv.Pump();
  EXPECT_EQ(drv.HitTest(dlg, {25, 10}), ui::UIHT_CAPTION);
  EXPECT_EQ(drv.HitTest(dlg, {75, 10}), ui::UIHT_CLIENT);
  EXPECT_EQ(drv.HitTest(dlg, {125, 10}), ui::UIHT_CLIENT);
  const std::string_view none[] = {"ButtonUI"};
  EXPECT_EQ(windows::DialogHitTest(dlg, dlg.pm, dlg.ClientToScreen({75, 10}), none),
            ui::UIHT_CAPTION);
}

TEST_F(WindowsTest, DialogFrameMessages) {
  RulesDialog dlg(kDialog);
  ASSERT_TRUE(dlg.Create(nullptr, "", ui::UIWS_POPUP, 0, 300, 200, 500, 300));
  dlg.ShowWindow(true, true);
  EXPECT_EQ(dlg.SendMessage(ui::UIMSG_NCACTIVATE, 0), 1) << "deactivating";
  EXPECT_EQ(dlg.SendMessage(ui::UIMSG_NCACTIVATE, 1), 0) << "activating";
  EXPECT_EQ(dlg.SendMessage(ui::UIMSG_NCCALCSIZE, 1), 0);
  EXPECT_EQ(dlg.SendMessage(ui::UIMSG_NCPAINT, 1), 0);
  dlg.ShowWindowCmd(ui::UISW_MINIMIZE);
  ASSERT_TRUE(dlg.IsIconic());
  EXPECT_EQ(dlg.SendMessage(ui::UIMSG_NCACTIVATE, 0), 0) << "minimised";
}

TEST_F(WindowsTest, AboutTextsAndClosing) {
  for (const bool escape : {true, false}) {
    int result = 0;
    Later([&] {
      auto* about = static_cast<CAboutFrame*>(drv.FindWindowByClass("AboutFrame"));
      ASSERT_NE(about, nullptr);
      const char* const texts[][2] = {
          {"about_title", "About volan"}, {"des1", "volan 1.0"},  {"des2", "Fast lines"},
          {"des3", "Many nodes"},         {"des4", "One click"},  {"copyright1", "(c) volan"},
          {"copyright2", "All rights reserved"}};
      for (const auto& t : texts) {
        ASSERT_NE(drv.Find(*about, t[0]), nullptr) << t[0];
        EXPECT_EQ(drv.Find(*about, t[0])->GetText(), t[1]);
      }
      EXPECT_EQ(about->GetClassStyle(), ui::UICS_DBLCLKS);
      EXPECT_FALSE(about->GetStyle() & ui::UIWS_CAPTION);
      if (escape)
        drv.PressKey(*about, ui::UIVK_ESCAPE);
      else
        EXPECT_TRUE(drv.Click(*about, "closebtn"));
    });
    result = CAboutFrame::Run(nullptr);
    EXPECT_EQ(result, 1) << (escape ? "Escape" : "close button");
    drv.Pump();
    EXPECT_EQ(drv.FindWindowByClass("AboutFrame"), nullptr);
  }
}

TEST_F(WindowsTest, MissingSkinGivesEmptyWindowsThatStillClose) {
  ui::SetSkinPackage(nullptr);
  Later([&] {
    ui::WindowWnd* about = drv.FindWindowByClass("AboutFrame");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(drv.Find(*about, "closebtn"), nullptr);
    drv.PressKey(*about, ui::UIVK_ESCAPE);
  });
  EXPECT_EQ(CAboutFrame::Run(nullptr), 1);
  Later([&] { drv.PressKey(*drv.FindWindowByClass("PopBox"), ui::UIVK_ESCAPE); });
  EXPECT_EQ(ShowPopBox(nullptr, "okcancel", "no skin"), 2);
  EXPECT_FALSE(drv.Stalled());
}

TEST(FitIntoWorkArea, CorrectsOnlyBottomAndRightEdges) {
  const ui::Rect work{0, 40, 1000, 700};  // a task bar on top
  const struct {
    ui::Rect placed;
    ui::Point at;
  } cases[] = {
      {{100, 100, 240, 262}, {100, 100}},     // inside
      {{950, 650, 1090, 812}, {860, 538}},    // past bottom and right
      {{950, 100, 1090, 262}, {860, 100}},    // past the right only
      {{-30, 10, 110, 172}, {-30, 10}},       // above and left: stays
      {{-30, 690, 110, 852}, {-30, 538}},     // left stays, bottom corrected
      {{100, 100, 240, 800}, {100, 40}},      // taller than the work area: to its top
      {{100, 100, 1200, 262}, {0, 100}},      // wider than the work area: to its left
      {{860, 538, 1000, 700}, {860, 538}},    // exactly at the corner
  };
  for (const auto& c : cases)
    EXPECT_EQ(windows::FitIntoWorkArea(c.placed, work), c.at)
        << c.placed.left << "," << c.placed.top;
}

// Values go in as they are, except a double quote, which would end the
// attribute and let a text smuggle in attributes of its own.
TEST(FormatAttributes, FillsEachPlaceholderInTurn) {
  const struct {
    const char* pattern;
    std::initializer_list<std::string> values;
    const char* want;
  } cases[] = {
      {R"(name="%s" height="25")", {"AUTO"}, R"(name="AUTO" height="25")"},
      {R"(name="%s" align="left"  text="%s" )", {"L2TP", "L2TP/IPsec"},
       R"(name="L2TP" align="left"  text="L2TP/IPsec" )"},
      {R"(text="%s")", {R"(a" bkimage="x.png)"}, R"(text="a bkimage=x.png")"},
      {R"(name="%s" text="%s")", {"only"}, R"(name="only" text="")"},
      {"100%", {}, "100%"},
      {"%d %s", {"x"}, "%d x"},
  };
  for (const auto& c : cases) EXPECT_EQ(windows::FormatAttributes(c.pattern, c.values), c.want) << c.pattern;
}

}  // namespace
