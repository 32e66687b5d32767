/*
 * Checks the message box through the headless driver. Each box is heap-allocated with a kind and a
 * message, shown with ShowBox, then answered by a click or by Escape. A table maps each answer to
 * the modal result: 1 for ok, and 2 for cancel, the close button or Escape, even for an unknown
 * kind. Other tests cover the texts each kind sets, that a modeless box closes once answered, and
 * its frameless tool style, fixed size and centring over the owner.
 */
#include <functional>

#include "ui/core/control.h"
#include "windows/pop_box.h"
#include "windows_fixture.h"

namespace {

using Action = std::function<void(ui::HeadlessDriver&, CPopBox&)>;

// Answers are built as callables, so each table row carries its own action to run later on the
// box.
Action ClickOn(const char* name) {
  return [name](ui::HeadlessDriver& d, CPopBox& box) { EXPECT_TRUE(d.Click(box, name)) << name; };
}
Action Escape() {
  return [](ui::HeadlessDriver& d, CPopBox& box) { d.PressKey(box, ui::UIVK_ESCAPE); };
}

TEST_F(WindowsTest, PopBoxResultsByButtonAndKey) {
  const struct {
    const char* kind;
    const char* what;
    Action act;
    int result;
  } cases[] = {
      {"okcancel", "ok", ClickOn("ok"), 1},
      {"okcancel", "cancel", ClickOn("cancel"), 2},
      {"okcancel", "close button", ClickOn("closebtn"), 2},
      {"okcancel", "Escape", Escape(), 2},
      {"ok", "ok", ClickOn("ok"), 1},
      {"ok", "Escape", Escape(), 2},
      {"restart", "restart", ClickOn("ok"), 1},
      {"restart", "not now", ClickOn("cancel"), 2},
      {"update_now", "update", ClickOn("ok"), 1},
      {"update_now", "close button", ClickOn("closebtn"), 2},
      {"nosuch", "Escape on an empty window", Escape(), 2},
  };
  for (const auto& c : cases) {
    auto* box = new CPopBox(c.kind, "Are you sure?");
    ASSERT_TRUE(box->ShowBox(nullptr)) << c.kind;
    // Later queues the action so that it runs inside ShowModal's loop and ends that loop with the
    // row's result.
    Later([&] { c.act(drv, *box); });
    EXPECT_EQ(box->ShowModal(), c.result) << c.kind << " / " << c.what;
    drv.Pump();
    EXPECT_EQ(drv.FindWindowByClass("PopBox"), nullptr) << c.kind << ": box window left behind";
  }
  EXPECT_FALSE(drv.Stalled());
}

TEST_F(WindowsTest, ModelessBoxGoesAwayWhenAnswered) {
  auto* box = new CPopBox("ok", "check failed");
  ASSERT_TRUE(box->ShowBox(nullptr));
  drv.Pump();
  EXPECT_TRUE(box->IsVisible());
  EXPECT_TRUE(drv.Click(*box, "ok"));
  drv.Pump();
  EXPECT_EQ(drv.FindWindowByClass("PopBox"), nullptr);
}

TEST_F(WindowsTest, PopBoxTextsByKind) {
  const struct {
    const char* kind;
    const char* title;
    const char* ok;
    const char* cancel;  // nullptr: no second button shown
  } cases[] = {
      {"ok", "Message", "OK", nullptr},
      {"okcancel", "Message", "OK", "Cancel"},
      {"update_now", "New version", "Update now", nullptr},
      {"restart", "Message", "Restart now", "Later"},
  };
  // The message mixes a newline, a percent sign, angle brackets, an ampersand and quotes. The text
  // control must show it exactly as given.
  const std::string message = "Line one\nline two: 100% <sure> & \"quoted\"";
  for (const auto& c : cases) {
    auto* box = new CPopBox(c.kind, message);
    ASSERT_TRUE(box->ShowBox(nullptr));
    drv.Pump();
    EXPECT_EQ(drv.Title(*box), "");
    ASSERT_NE(drv.Find(*box, "title"), nullptr) << c.kind;
    EXPECT_EQ(drv.Find(*box, "title")->GetText(), c.title) << c.kind;
    EXPECT_EQ(drv.Find(*box, "text")->GetText(), message) << c.kind;
    EXPECT_EQ(drv.Find(*box, "ok")->GetText(), c.ok) << c.kind;
    ui::Control* cancel = drv.Find(*box, "cancel");
    ASSERT_NE(cancel, nullptr);
    // Every kind has a cancel control, but it is visible only where the row names a second button.
    EXPECT_EQ(cancel->IsVisibleInTree(), c.cancel != nullptr) << c.kind;
    if (c.cancel) {
      EXPECT_EQ(cancel->GetText(), c.cancel) << c.kind;
    }
    // A cancel button that is shown must have been laid out with a non-empty area.
    EXPECT_FALSE(cancel->GetPos().IsEmpty() && c.cancel) << c.kind << ": cancel has no area";
    box->Close(2);
    drv.Pump();
  }
}

TEST_F(WindowsTest, PopBoxIsAFramelessToolDialogCentredOverItsOwner) {
  RecordingWnd owner(R"(<Window size="800,572"><VerticalLayout/></Window>)");
  ASSERT_TRUE(owner.Create(nullptr, "owner", ui::UIWS_OVERLAPPEDWINDOW, 0, 100, 50, 900, 622));
  owner.ShowWindow(true, true);
  auto* box = new CPopBox("ok", "hello");
  ASSERT_TRUE(box->ShowBox(&owner));
  drv.Pump();
  EXPECT_EQ(box->GetClassStyle(), ui::UICS_DBLCLKS);
  const uint32_t style = box->GetStyle();
  EXPECT_TRUE(style & ui::UIWS_POPUP);
  EXPECT_FALSE(style & ui::UIWS_CAPTION);
  EXPECT_FALSE(style & ui::UIWS_MAXIMIZEBOX);
  EXPECT_EQ(style & (ui::UIWS_CLIPCHILDREN | ui::UIWS_CLIPSIBLINGS),
            ui::UIWS_CLIPCHILDREN | ui::UIWS_CLIPSIBLINGS);
  EXPECT_TRUE(box->GetExStyle() & ui::UIWS_EX_TOOLWINDOW);
  EXPECT_EQ(box->GetOwner(), &owner);
  const ui::Rect r = box->GetWindowRect();
  // The box keeps its own 360 by 180 size, and its centre matches the owner's centre.
  EXPECT_EQ(r.Width(), 360);
  EXPECT_EQ(r.Height(), 180);
  EXPECT_EQ(r.Center(), owner.GetWindowRect().Center());
  EXPECT_EQ(drv.FocusWindow(), box);
  box->Close(1);
  drv.Pump();
}

}  // namespace
