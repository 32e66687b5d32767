// Input reaching the controls on every back end: clicks on options, rows
// and disabled controls, keys moving the focus and the selection, typing,
// the wheel, dragging the scroll bar, and the pointer shape and tool tip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "behaviour_fixture.h"
#include "ui/controls/button.h"
#include "ui/core/backend.h"
#include "ui/controls/edit.h"
#include "ui/core/container.h"

namespace {

using uitest::TestWindow;

class Input : public uitest::UiBehaviour {
 protected:
  void SetUp() override {
    UiBehaviour::SetUp();
    if (HasFatalFailure()) return;
    wnd = Open(uitest::kFormLayout);
  }
  ui::List& List() { return *wnd->pm.FindControlAs<ui::ListUI>("list"); }

  std::unique_ptr<TestWindow> wnd;
};

TEST_P(Input, OptionGroupsAndCheckBoxes) {
  auto* tab1 = wnd->pm.FindControlAs<ui::Option>("tab1");
  auto* tab2 = wnd->pm.FindControlAs<ui::Option>("tab2");
  auto* check = wnd->pm.FindControlAs<ui::Option>("check");
  std::vector<bool> state_at_click;
  wnd->onNotify = [&](ui::NotifyMsg& m) {
    if (m.type == "click") state_at_click.push_back(static_cast<ui::Option*>(m.sender)->IsSelected());
  };
  wnd->seen.clear();
  ASSERT_TRUE(be->Click(*wnd, "tab2"));
  EXPECT_TRUE(tab2->IsSelected());
  EXPECT_FALSE(tab1->IsSelected());
  // Only the chosen option reports the change, after its click.
  EXPECT_EQ(wnd->Types("click"), std::vector<std::string>{"click:tab2"});
  EXPECT_EQ(wnd->Types("selectchanged"), std::vector<std::string>{"selectchanged:tab2"});
  wnd->seen.clear();
  ASSERT_TRUE(be->Click(*wnd, "tab2"));  // a radio stays on
  EXPECT_TRUE(tab2->IsSelected());
  EXPECT_TRUE(wnd->Types("selectchanged").empty());

  ASSERT_TRUE(be->Click(*wnd, "check"));
  ASSERT_TRUE(be->Click(*wnd, "check"));
  EXPECT_FALSE(check->IsSelected());
  // The click handler sees the state before the option changes it.
  EXPECT_EQ(state_at_click, (std::vector<bool>{false, true, false, true}));
  EXPECT_EQ(wnd->Types("selectchanged"),
            (std::vector<std::string>{"selectchanged:check", "selectchanged:check"}));
  // Code can change an option quietly.
  check->Selected(true, false);
  EXPECT_EQ(wnd->Types("selectchanged").size(), 2u);
}

TEST_P(Input, HiddenAndDisabledControlsDoNotClick) {
  EXPECT_FALSE(be->Click(*wnd, "hidden_btn"));
  EXPECT_FALSE(be->Click(*wnd, "no_such_control"));
  be->Click(*wnd, "off_btn");
  EXPECT_TRUE(wnd->Types("click").empty());
  wnd->pm.FindControl("off_btn")->SetEnabled(true);
  EXPECT_TRUE(be->Click(*wnd, "off_btn"));
  EXPECT_EQ(wnd->Types("click"), std::vector<std::string>{"click:off_btn"});
  // A disabled window takes no clicks at all (a modal child is up).
  wnd->Enable(false);
  be->Click(*wnd, "ok");
  EXPECT_EQ(wnd->Types("click"), std::vector<std::string>{"click:off_btn"});
  wnd->Enable(true);
}

TEST_P(Input, ListSelectionByClicksAndKeys) {
  AddRows(List(), 5);
  ui::List& list = List();
  wnd->seen.clear();
  EXPECT_TRUE(list.SelectItem(1));
  ASSERT_EQ(wnd->seen.size(), 1u);
  EXPECT_EQ(wnd->seen[0].type, "itemselect");
  EXPECT_EQ(wnd->seen[0].sender, "list");
  EXPECT_EQ(wnd->seen[0].w, 1u);
  EXPECT_EQ(wnd->seen[0].l, -1);
  list.SelectItem(1);  // no change, no notification
  EXPECT_EQ(wnd->seen.size(), 1u);

  list.SetFocus();
  be->Settle(*wnd);
  wnd->seen.clear();
  // A click on the row's label reaches the row.
  ASSERT_TRUE(be->ClickAt(*wnd, list.GetItemAt(2)->FindByName("serv_name")->GetPos().Center()));
  EXPECT_EQ(wnd->Types(), (std::vector<std::string>{"itemclick:r2", "itemselect:list"}));
  ASSERT_EQ(wnd->seen.size(), 2u);
  EXPECT_EQ(wnd->seen[1].w, 2u);
  EXPECT_EQ(wnd->seen[1].l, 1);
  EXPECT_EQ(list.GetCurSel(), 2);
  // Clicking the selected row again is still a choice.
  wnd->seen.clear();
  ASSERT_TRUE(be->Click(*wnd, "r2"));
  EXPECT_EQ(wnd->Types(), (std::vector<std::string>{"itemclick:r2", "itemselect:list"}));

  // Keys move the selection of the focused list.
  list.SetFocus();
  wnd->seen.clear();
  be->PressKey(*wnd, ui::UIVK_DOWN);
  EXPECT_EQ(list.GetCurSel(), 3);
  EXPECT_EQ(wnd->Types("itemselect"), std::vector<std::string>{"itemselect:list"});

  // A locked list: rows ignore the mouse.
  list.ApplyAttributeList("mousechild=\"false\"");
  wnd->seen.clear();
  be->Click(*wnd, "r0");
  EXPECT_TRUE(wnd->Types("itemclick").empty());
  EXPECT_EQ(list.GetCurSel(), 3);
}

TEST_P(Input, RowsMayBeRemovedByTheHandlerTheyNotify) {
  AddRows(List(), 3);
  be->Settle(*wnd);
  int rebuilt = 0;
  wnd->onNotify = [&](ui::NotifyMsg& m) {
    if (m.type == "itemclick") {
      // Rebuild the list from inside the row's own click.
      List().RemoveAll();
      ++rebuilt;
    }
  };
  ASSERT_TRUE(be->Click(*wnd, "r1"));
  EXPECT_EQ(rebuilt, 1);
  EXPECT_EQ(List().GetCount(), 0);
  EXPECT_EQ(List().GetCurSel(), -1);
  EXPECT_TRUE(wnd->Types("itemselect").empty());  // the row was gone before it could be selected
}

TEST_P(Input, TabOrderAndFocusNotifications) {
  std::vector<std::string> order;
  for (int i = 0; i < 8; ++i) {
    be->PressKey(*wnd, ui::UIVK_TAB);
    order.push_back(wnd->pm.GetFocus() ? wnd->pm.GetFocus()->GetName() : "-");
  }
  // Hidden and disabled controls are skipped; the order wraps around.
  EXPECT_EQ(order, (std::vector<std::string>{"tab1", "tab2", "check", "user", "pwd", "ok", "list",
                                             "tab1"}));
  be->PressKey(*wnd, ui::UIVK_TAB, /*shift=*/true);
  ASSERT_TRUE(wnd->pm.GetFocus());
  EXPECT_EQ(wnd->pm.GetFocus()->GetName(), "list");
  EXPECT_EQ(wnd->Types("killfocus").back(), "killfocus:tab1");
  EXPECT_EQ(wnd->Types("setfocus").back(), "setfocus:list");

  // A "tab" handler that moves the focus itself wins over the default order.
  wnd->onNotify = [&](ui::NotifyMsg& m) {
    if (m.type == "tab" && m.sender->GetName() == "user") wnd->pm.FindControl("ok")->SetFocus();
  };
  wnd->pm.FindControl("user")->SetFocus();
  be->PressKey(*wnd, ui::UIVK_TAB);
  EXPECT_EQ(wnd->pm.GetFocus()->GetName(), "ok");
  EXPECT_EQ(wnd->Types("tab").back(), "tab:user");

  // A click focuses what it hits, when that takes the focus.
  ASSERT_TRUE(be->Click(*wnd, "pwd"));
  EXPECT_EQ(wnd->pm.GetFocus()->GetName(), "pwd");
  ASSERT_TRUE(be->Click(*wnd, "lab"));
  EXPECT_EQ(wnd->pm.GetFocus()->GetName(), "pwd");
}

TEST_P(Input, EditNotifications) {
  auto* user = wnd->pm.FindControlAs<ui::EditUI>("user");
  user->SetFocus();
  wnd->seen.clear();
  be->TypeText(*wnd, "a");
  EXPECT_EQ(user->GetText(), "a");
  user->SetText("set by code");  // no notification for code
  be->PressKey(*wnd, ui::UIVK_BACK);
  be->PressKey(*wnd, ui::UIVK_RETURN);
  EXPECT_EQ(wnd->Types(), (std::vector<std::string>{"textchanged:user", "textchanged:user",
                                                    "return:user"}));
  EXPECT_EQ(user->GetText(), "set by cod");
  // Return on a focused button clicks it.
  wnd->pm.FindControl("ok")->SetFocus();
  be->PressKey(*wnd, ui::UIVK_RETURN);
  EXPECT_EQ(wnd->Types("click"), std::vector<std::string>{"click:ok"});
}

TEST_P(Input, WheelScrollsTheListUnderThePointer) {
  AddRows(List(), 20);
  ui::List& list = List();
  be->Settle(*wnd);
  be->Wheel(*wnd, list.GetPos().Center(), -240);
  EXPECT_EQ(list.GetScrollPos().cy, 60);
  be->Wheel(*wnd, list.GetPos().Center(), 1200);
  EXPECT_EQ(list.GetScrollPos().cy, 0);
}

// Ten rows of 30 px in a 100 px list: 300 px of content, range 200. The bar
// is x 292..300; the thumb 100 * 100 / 300 = 33 px long, 67 px free to move.
std::string ScrollLayout() {
  std::string rows;
  for (int i = 0; i < 10; ++i) rows += "<ListContainerElement name=\"r" + std::to_string(i) + "\" height=\"30\"/>";
  return R"(<Window size="300,200"><VerticalLayout>
    <List name="list" height="100" scrolltrackcolor="#FF111111" scrollthumbcolor="#FF222222">)" +
         rows + R"(</List>
    <List name="short" height="100"><ListContainerElement height="30"/></List>
  </VerticalLayout></Window>)";
}

TEST_P(Input, DraggingTheScrollThumbScrollsInProportion) {
  wnd = Open(ScrollLayout());
  auto* list = wnd->pm.FindControlAs<ui::ListUI>("list");
  ASSERT_NE(list, nullptr);
  const struct {
    int y;         // pointer during the drag (pressed at y 10, 10 px into the thumb)
    int scrolled;  // the list's position afterwards
  } cases[] = {
      {10 + 33, 99},   // half way: 33 of 67 px -> 98.5 of 200, rounded
      {10 + 67, 200},  // the thumb at the end
      {500, 200},      // past the end: clamped
      {-60, 0},        // past the start
      {10 + 20, 60},
  };
  be->Press(*wnd, {296, 10});
  for (const auto& c : cases) {
    const bool moves = list->GetScrollPos().cy != c.scrolled;
    be->Settle(*wnd);
    const int paints = wnd->paints;
    be->MouseMove(*wnd, {296, c.y});
    EXPECT_EQ(list->GetScrollPos().cy, c.scrolled) << c.y;
    // The thumb follows, and the rows moved with it: a repaint was asked for.
    const ui::Rect thumb = list->GetScrollThumbRect(true);
    EXPECT_EQ(thumb.top, 67 * c.scrolled / 200) << c.y;
    EXPECT_TRUE(Repainted(*wnd, paints) || !moves) << c.y;
    EXPECT_EQ(wnd->pm.FindControl("r2")->GetPos().top, 60 - c.scrolled) << c.y;
  }
  // Moving the pointer off the bar while the button is held still drags.
  be->MouseMove(*wnd, {100, 10 + 67});
  EXPECT_EQ(list->GetScrollPos().cy, 200);
  be->Release(*wnd, {100, 10 + 67});
  be->MouseMove(*wnd, {100, 10});  // released: no more dragging
  EXPECT_EQ(list->GetScrollPos().cy, 200);
}

TEST_P(Input, ClickOnTheScrollTrackPagesAndRowsStayClickable) {
  wnd = Open(ScrollLayout());
  auto* list = wnd->pm.FindControlAs<ui::ListUI>("list");
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(be->ClickAt(*wnd, {296, 90}));  // below the thumb
  EXPECT_EQ(list->GetScrollPos().cy, 90);     // a page: the view less 10 px
  be->Settle(*wnd);
  ASSERT_TRUE(be->ClickAt(*wnd, {296, 2}));   // above it
  EXPECT_EQ(list->GetScrollPos().cy, 0);
  // The bar's press never selects the row under it; a press beside it does.
  EXPECT_EQ(list->GetCurSel(), -1);
  ASSERT_TRUE(be->ClickAt(*wnd, {100, 40}));
  EXPECT_EQ(list->GetCurSel(), 1);
}

TEST_P(Input, PointerShapeAndToolTipFollowTheControlUnderThePointer) {
  wnd = Open(R"(<Window size="300,200">
  <VerticalLayout>
    <Edit name="ed" height="30"/>
    <Edit name="ro" height="30" readonly="true"/>
    <Button name="btn" height="30" tooltip="go"/>
    <HorizontalLayout name="box" height="30" tooltip="box tip"><Label name="inner"/></HorizontalLayout>
    <Label name="plain" height="30"/>
  </VerticalLayout>
</Window>)");
  const struct {
    const char* control;
    ui::CursorShape cursor;
    const char* tip;
  } cases[] = {
      {"ed", ui::CursorShape::IBeam, ""},
      {"btn", ui::CursorShape::Hand, "go"},
      {"inner", ui::CursorShape::Arrow, "box tip"},  // the nearest tip up the tree
      {"ro", ui::CursorShape::IBeam, ""},
      {"plain", ui::CursorShape::Arrow, ""},
  };
  for (const auto& c : cases) {
    be->MouseMove(*wnd, wnd->pm.FindControl(c.control)->GetPos().Center());
    EXPECT_EQ(be->Cursor(*wnd), c.cursor) << c.control;
    EXPECT_EQ(be->ToolTip(*wnd), c.tip) << c.control;
  }
  wnd->pm.FindControl("btn")->SetEnabled(false);
  be->MouseMove(*wnd, wnd->pm.FindControl("ed")->GetPos().Center());
  be->MouseMove(*wnd, wnd->pm.FindControl("btn")->GetPos().Center());
  EXPECT_EQ(be->Cursor(*wnd), ui::CursorShape::Arrow);  // a disabled button is no link
  // What the back end sends when the pointer leaves the window.
  wnd->Dispatch(ui::UIMSG_MOUSELEAVE, 0, 0);
  EXPECT_EQ(be->ToolTip(*wnd), "");
}

// Copy, cut and paste by keys through the back end's clipboard (the X
// clipboard on GTK, the system's on Win32).
TEST_P(Input, ClipboardGoesThroughTheBackEnd) {
  wnd = Open(R"(<Window size="300,120"><VerticalLayout>
    <Edit name="ed" height="30"/><Edit name="pw" height="30" password="true"/>
    <Edit name="ro" height="30" readonly="true"/></VerticalLayout></Window>)");
  auto* ed = wnd->pm.FindControlAs<ui::EditUI>("ed");
  ASSERT_NE(ed, nullptr);
  ASSERT_TRUE(be->Click(*wnd, "ed"));
  ui::Backend& b = ui::GetBackend();
  auto key = [&](uint32_t vk, bool shift = false, bool ctrl = false) { be->PressKey(*wnd, vk, shift, ctrl); };
  ed->SetText("hello world");
  key('A', false, true);
  key('C', false, true);
  EXPECT_EQ(b.GetClipboardText(), "hello world");

  key(ui::UIVK_END);
  for (int i = 0; i < 5; ++i) key(ui::UIVK_LEFT, true);  // "world"
  wnd->seen.clear();
  key('X', false, true);
  EXPECT_EQ(ed->GetText(), "hello ");
  EXPECT_EQ(b.GetClipboardText(), "world");
  EXPECT_EQ(wnd->Types("textchanged"), std::vector<std::string>{"textchanged:ed"});

  key(ui::UIVK_HOME);
  key('V', false, true);
  EXPECT_EQ(ed->GetText(), "worldhello ");
  EXPECT_EQ(ed->GetSelEnd(), 5);

  // One line: line breaks and control characters from the clipboard are dropped.
  b.SetClipboardText("a\r\nb\tc");
  key('V', false, true);
  EXPECT_EQ(ed->GetText(), "worldabchello ");

  // A password never leaves its field; a read-only field copies but takes nothing.
  auto* pw = wnd->pm.FindControlAs<ui::EditUI>("pw");
  pw->SetText("secret");
  // (GTK hands text out with plain line feeds: compare with what it holds.)
  const std::optional<std::string> held = b.GetClipboardText();
  ASSERT_TRUE(be->Click(*wnd, "pw"));
  key('A', false, true);
  key('C', false, true);
  key('X', false, true);
  EXPECT_EQ(b.GetClipboardText(), held);
  EXPECT_EQ(pw->GetText(), "secret");
  auto* ro = wnd->pm.FindControlAs<ui::EditUI>("ro");
  ro->SetText("fixed");
  ASSERT_TRUE(be->Click(*wnd, "ro"));
  key('V', false, true);
  key('X', false, true);
  EXPECT_EQ(ro->GetText(), "fixed");
  key('A', false, true);
  key('C', false, true);
  EXPECT_EQ(b.GetClipboardText(), "fixed");
}

INSTANTIATE_TEST_SUITE_P(Backends, Input, ::testing::ValuesIn(TestBackendNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
