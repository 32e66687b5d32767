// The edit's caret, selection and pre-edit text as a paint pass draws them
// (the clipboard, pointer shape and tool tip: behaviour_input_test.cpp).
// The headless canvas measures 6 px per byte and 12 px per line for the
// default font, so positions below are exact.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "test_window.h"
#include "ui/backend/headless/headless.h"
#include "ui/controls/edit.h"
#include "ui/core/backend.h"

namespace {

using uitest::TestWindow;

// The edit spans x 0..300, y 0..30: text starts at x 0, its line at y 9..21.
const char kLayout[] = R"(<Window size="300,200">
  <VerticalLayout>
    <Edit name="ed" height="30" selbkcolor="#FF0000FF" seltextcolor="#FFFFFF00"/>
    <Edit name="pw" height="30" password="true"/>
    <Edit name="ro" height="30" readonly="true"/>
    <Button name="btn" height="30" tooltip="go"/>
    <HorizontalLayout name="box" height="30" tooltip="box tip"><Label name="inner"/></HorizontalLayout>
    <Label name="plain" height="30"/>
  </VerticalLayout>
</Window>)";

constexpr ui::Color kSelBk = 0xFF0000FF;
constexpr ui::Color kSelText = 0xFFFFFF00;

class EditPaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wnd = std::make_unique<TestWindow>(kLayout);
    ASSERT_TRUE(wnd->Create(nullptr, "edit", ui::UIWS_POPUP, 0, 0, 0, 300, 200));
    wnd->ShowWindow();
    driver.Pump();
    ed = wnd->pm.FindControlAs<ui::EditUI>("ed");
    ASSERT_NE(ed, nullptr);
    ed->SetText("hello");
    ASSERT_TRUE(driver.Click(*wnd, "ed"));
    ed->SetSel(5, 5);
  }
  void TearDown() override { wnd->Destroy(); }

  std::vector<ui::PaintOp> Fills(ui::Color c) {
    std::vector<ui::PaintOp> out;
    for (const ui::PaintOp& op : driver.Paint(*wnd))
      if (op.kind == ui::PaintOp::Fill && op.color == c) out.push_back(op);
    return out;
  }
  bool DrewString(const std::string& text, ui::Color c) {
    for (const ui::PaintOp& op : driver.Paint(*wnd))
      if (op.kind == ui::PaintOp::String && op.text == text && op.color == c) return true;
    return false;
  }
  // The caret: a 1 px fill of the text colour on the text line.
  std::vector<ui::Rect> Carets() {
    std::vector<ui::Rect> out;
    for (const ui::PaintOp& op : driver.Paint(*wnd))
      if (op.kind == ui::PaintOp::Fill && op.rect.Width() == 1 && op.rect.Height() == 12) out.push_back(op.rect);
    return out;
  }
  void Key(uint32_t vk, bool shift = false, bool ctrl = false) { driver.PressKey(*wnd, vk, shift, ctrl); }
  void Press(int x, uint32_t msg) { wnd->Dispatch(msg, msg == ui::UIMSG_LBUTTONUP ? 0 : 1, ui::MakePointParam({x, 15})); }

  ui::HeadlessDriver driver;
  std::unique_ptr<TestWindow> wnd;
  ui::Edit* ed = nullptr;
};

TEST_F(EditPaintTest, CaretIsDrawnAtTheCaretAndBlinksOnlyWhileFocused) {
  using R = std::vector<ui::Rect>;
  EXPECT_EQ(Carets(), (R{{30, 9, 31, 21}}));
  Key(ui::UIVK_LEFT);
  EXPECT_EQ(Carets(), (R{{24, 9, 25, 21}}));
  EXPECT_EQ(ed->GetCaretRect(), (ui::Rect{24, 9, 25, 21}));  // where the input method's window goes
  driver.AdvanceTime(600);  // off phase
  EXPECT_FALSE(ed->IsCaretShown());
  EXPECT_EQ(Carets(), R{});
  driver.AdvanceTime(600);
  EXPECT_EQ(Carets(), (R{{24, 9, 25, 21}}));
  ASSERT_TRUE(driver.Click(*wnd, "btn"));  // focus leaves
  EXPECT_EQ(Carets(), R{});
}

TEST_F(EditPaintTest, SelectionByKeysAndMouseIsDrawnInItsColours) {
  const struct {
    const char* what;
    std::function<void()> act;
    int start, end;  // selection afterwards
  } cases[] = {
      {"shift+left twice", [&] { Key(ui::UIVK_LEFT, true); Key(ui::UIVK_LEFT, true); }, 5, 3},
      {"shift+home", [&] { Key(ui::UIVK_HOME, true); }, 5, 0},
      {"home then shift+end", [&] { Key(ui::UIVK_HOME); Key(ui::UIVK_END, true); }, 0, 5},
      {"ctrl+a", [&] { Key('A', false, true); }, 0, 5},
      {"drag from 1 to 4", [&] {
         Press(7, ui::UIMSG_LBUTTONDOWN);
         wnd->Dispatch(ui::UIMSG_MOUSEMOVE, 0, ui::MakePointParam({23, 15}));
         Press(23, ui::UIMSG_LBUTTONUP);
       }, 1, 4},
      {"drag leftwards past the start", [&] {
         Press(19, ui::UIMSG_LBUTTONDOWN);
         wnd->Dispatch(ui::UIMSG_MOUSEMOVE, 0, ui::MakePointParam({-40, 15}));
         Press(-40, ui::UIMSG_LBUTTONUP);
       }, 3, 0},
      {"double click", [&] { Press(10, ui::UIMSG_LBUTTONDBLCLK); Press(10, ui::UIMSG_LBUTTONUP); }, 0, 5},
  };
  for (const auto& c : cases) {
    ed->SetSel(5, 5);
    driver.Paint(*wnd);
    c.act();
    EXPECT_EQ(ed->GetSelStart(), c.start) << c.what;
    EXPECT_EQ(ed->GetSelEnd(), c.end) << c.what;
    EXPECT_TRUE(driver.RepaintPending(*wnd)) << c.what;
    const int lo = std::min(c.start, c.end) * 6, hi = std::max(c.start, c.end) * 6;
    EXPECT_EQ(Fills(kSelBk).size(), 1u) << c.what;
    if (!Fills(kSelBk).empty()) {
      EXPECT_EQ(Fills(kSelBk)[0].rect, (ui::Rect{lo, 9, hi, 21})) << c.what;
    }
    EXPECT_TRUE(DrewString("hello", kSelText)) << c.what;
  }
  // A plain arrow collapses the selection to its edge; no selection, nothing drawn for it.
  Key(ui::UIVK_LEFT);
  EXPECT_EQ(ed->GetSelStart(), 0);
  EXPECT_EQ(ed->GetSelEnd(), 0);
  EXPECT_TRUE(Fills(kSelBk).empty());
}

TEST_F(EditPaintTest, PreeditTextIsDrawnUnderlinedAtTheCaretUntilCommitted) {
  Key(ui::UIVK_LEFT);  // caret between "hell" and "o"
  EXPECT_TRUE(driver.Compose(*wnd, "ni"));
  EXPECT_EQ(ed->GetText(), "hello");  // not committed yet
  bool drawn = false;
  bool underlined = false;
  for (const ui::PaintOp& op : driver.Paint(*wnd)) {
    if (op.kind == ui::PaintOp::String && op.text == "hellnio") drawn = true;
    if (op.kind == ui::PaintOp::Fill && op.rect == ui::Rect{24, 20, 36, 21}) underlined = true;
  }
  EXPECT_TRUE(drawn);
  EXPECT_TRUE(underlined);
  EXPECT_EQ(Carets(), (std::vector<ui::Rect>{{36, 9, 37, 21}}));

  driver.TypeText(*wnd, "\xE4\xBD\xA0");  // the input method commits 你
  EXPECT_EQ(ed->GetText(), "hell\xE4\xBD\xA0o");
  EXPECT_EQ(ed->GetCompositionText(), "");

  // Without a text field in focus the platform's own composition window shows it.
  ASSERT_TRUE(driver.Click(*wnd, "btn"));
  EXPECT_FALSE(driver.Compose(*wnd, "ni"));
}

}  // namespace
