// Every change that can alter pixels repaints the window, on every back end:
// pending right after the change, or already drawn where the back end's
// input path ran its loop.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "behaviour_fixture.h"
#include "paint_layout.h"
#include "ui/controls/button.h"
#include "ui/controls/edit.h"
#include "ui/controls/progress.h"
#include "ui/core/container.h"

namespace {

class Repaint : public uitest::UiBehaviour {
 protected:
  void SetUp() override {
    UiBehaviour::SetUp();
    if (HasFatalFailure()) return;
    ui::SetSkinPackage(uitest::PaintSkin());
    wnd = Open(uitest::kPaintLayout);
  }
  void TearDown() override {
    UiBehaviour::TearDown();
    ui::SetSkinPackage(nullptr);
  }
  ui::Control* Find(const char* name) { return wnd->pm.FindControl(name); }

  std::unique_ptr<uitest::TestWindow> wnd;
};

TEST_P(Repaint, EveryVisibleChangeRepaints) {
  auto* list = wnd->pm.FindControlAs<ui::ListUI>("list");
  ASSERT_NE(list, nullptr);
  const struct {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"text", [&] { Find("lab")->SetText("changed"); }},
      {"hide", [&] { Find("lab")->SetVisible(false); }},
      {"show", [&] { Find("lab")->SetVisible(true); }},
      {"enable", [&] { Find("btn")->SetEnabled(false); }},
      {"selection", [&] { list->SelectItem(0); }},
      {"tab page", [&] { wnd->pm.FindControlAs<ui::TabLayout>("tabs")->SelectItem(1); }},
      {"list rebuild",
       [&] {
         list->RemoveAll();
         auto* row = new ui::ListContainerElement();
         row->SetFixedHeight(20);
         list->Add(row);
       }},
      {"layout", [&] { Find("lab")->SetFixedHeight(30); }},
      {"progress", [&] { wnd->pm.FindControlAs<ui::Progress>("bar")->SetValue(80); }},
      {"option", [&] { wnd->pm.FindControlAs<ui::Option>("opt")->Selected(true); }},
      {"image", [&] { Find("sliced")->SetBkImage("images/n.png"); }},
      {"colour", [&] { Find("lab")->SetBkColor(0xFF102030); }},
      {"caret move", [&] {
         wnd->pm.SetFocus(Find("ed"));
         be->Settle(*wnd);
         be->PressKey(*wnd, ui::UIVK_LEFT);
       }},
      {"caret blink", [&] { be->Wait(600); }},
      {"selection by key", [&] { be->PressKey(*wnd, ui::UIVK_HOME, true); }},
      {"edit selection", [&] { wnd->pm.FindControlAs<ui::EditUI>("ed")->SetSel(1, 2); }},
      // What the back end delivers for the input method's pre-edit text.
      {"pre-edit text", [&] {
         const std::string text = "x";
         wnd->Dispatch(ui::UIMSG_IME_COMPOSITION, 0, reinterpret_cast<ui::MsgParamL>(&text));
       }},
      {"focus leaves the edit", [&] { wnd->pm.SetFocus(nullptr); }},
  };
  for (const auto& c : cases) {
    be->Settle(*wnd);
    // On a real clock a focused edit's caret blinks on its own; headless
    // time stands still, so nothing is pending before the change.
    if (Headless()) {
      ASSERT_FALSE(be->RepaintPending(*wnd)) << c.what;
    }
    const int paints = wnd->paints;
    c.change();
    EXPECT_TRUE(Repainted(*wnd, paints)) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, Repaint, ::testing::ValuesIn(TestBackendNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
