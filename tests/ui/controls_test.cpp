// Control behaviour that needs no window: editing, list bookkeeping, tree lookups.
#include <gtest/gtest.h>

#include "ui/core/container.h"
#include "ui/controls/edit.h"
#include "ui/controls/label.h"
#include "ui/controls/list.h"
#include "ui/core/messages.h"

namespace {

// The event points at the caller's string, so `text` only needs to live until DoEvent returns.
void Type(ui::Edit& e, const std::string& text) {
  ui::UIEvent ev;
  ev.type = ui::EventType::Char;
  ev.text = &text;
  e.DoEvent(ev);
}

// Sends one KeyDown with the given virtual key, as a key press reaches the edit.
void Key(ui::Edit& e, uint32_t vk) {
  ui::UIEvent ev;
  ev.type = ui::EventType::KeyDown;
  ev.key = vk;
  e.DoEvent(ev);
}

TEST(Edit, EditsByCharacterNotByte) {
  ui::Edit e;
  e.SetText("用户");
  // After SetText the caret sits at the end, so the typed text is appended.
  Type(e, "名a");
  EXPECT_EQ(e.GetText(), "用户名a");
  // Each Backspace removes one character: first "a", then the multibyte "名".
  Key(e, ui::UIVK_BACK);
  Key(e, ui::UIVK_BACK);
  EXPECT_EQ(e.GetText(), "用户");
  Key(e, ui::UIVK_HOME);
  // Home moves the caret to position 0, and Delete removes "用" in front of it.
  Key(e, ui::UIVK_DELETE);
  EXPECT_EQ(e.GetText(), "户");
  Key(e, ui::UIVK_BACK);  // at the start: nothing to delete
  EXPECT_EQ(e.GetText(), "户");
  e.SetText("abcdef");
  // Characters 1 to 4 ("bcd") are selected, so typing replaces them: "a" + "XY" + "ef".
  e.SetSel(1, 4);
  Type(e, "XY");
  EXPECT_EQ(e.GetText(), "aXYef");
  e.SetSelAll();
  Type(e, "z");
  EXPECT_EQ(e.GetText(), "z");
  // Control characters are keys, not text.
  Type(e, "\t\r\n");
  EXPECT_EQ(e.GetText(), "z");
}

TEST(Edit, LimitsReadOnlyAndPassword) {
  ui::Edit e;
  // With a limit of 4 characters, SetText keeps "abcd" and typing at the limit is ignored.
  e.SetMaxChar(4);
  e.SetText("abcdefgh");
  EXPECT_EQ(e.GetText(), "abcd");
  Type(e, "x");
  EXPECT_EQ(e.GetText(), "abcd");
  e.SetSel(0, 2);
  // Replacing the two selected characters frees two places, so of three typed characters only "中文"
  // fit.
  Type(e, "中文字");  // room for two only
  EXPECT_EQ(e.GetText(), "中文cd");
  // Read-only blocks both typing and Backspace.
  e.SetReadOnly(true);
  Type(e, "q");
  Key(e, ui::UIVK_BACK);
  EXPECT_EQ(e.GetText(), "中文cd");
  // Password mode changes only what is displayed.
  e.SetPasswordMode(true);
  EXPECT_EQ(e.GetDisplayText(), "\xE2\x97\x8F\xE2\x97\x8F\xE2\x97\x8F\xE2\x97\x8F");
  EXPECT_EQ(e.GetText(), "中文cd");  // the real text stays readable by code
}

TEST(Tree, AddRemoveAndFind) {
  ui::VerticalLayout root;
  auto* a = new ui::Label();
  a->SetName("serv_name");
  auto* box = new ui::HorizontalLayout();
  auto* b = new ui::Label();
  b->SetName("serv_name");
  auto* c = new ui::Label();
  c->SetName("percent");
  box->Add(b);
  box->Add(c);
  root.Add(box);
  root.Add(a);
  // The search goes in tree order: box was added before a, so b inside box is found first.
  EXPECT_EQ(root.FindByName("serv_name"), b);  // tree order, first wins
  EXPECT_EQ(box->FindByName("percent"), c);
  // Searching from a leaf covers only that leaf, so a sibling branch's "percent" is not found.
  EXPECT_EQ(a->FindByName("percent"), nullptr);
  // Adding is refused for a control that already has a parent, for null, and for the container
  // itself.
  EXPECT_FALSE(root.Add(b));  // already has a parent
  EXPECT_FALSE(root.Add(nullptr));
  EXPECT_FALSE(root.Add(&root));
  ui::Label stray;
  // Index 9 is past the count of 2; a refused control stays owned by the caller, which is why a
  // stack object is used here.
  EXPECT_FALSE(root.AddAt(&stray, 9));  // out of range: refused, not owned
  EXPECT_EQ(root.GetCount(), 2);
  EXPECT_TRUE(root.Remove(box));
  EXPECT_EQ(root.FindByName("serv_name"), a);
}

TEST(List, IndicesFollowInsertAndRemove) {
  ui::List list;
  std::vector<ui::ListContainerElement*> rows;
  for (int i = 0; i < 4; ++i) {
    rows.push_back(new ui::ListContainerElement());
    ASSERT_TRUE(list.Add(rows.back()));
  }
  // Row 2 is selected before the insert, so the test can show the selection follows the row.
  EXPECT_TRUE(list.SelectItem(2));
  EXPECT_TRUE(rows[2]->IsSelected());
  auto* front = new ui::ListContainerElement();
  list.AddAt(front, 0);
  EXPECT_EQ(front->GetIndex(), 0);
  EXPECT_EQ(rows[3]->GetIndex(), 4);
  // Inserting at the front shifts every index by one: the selected row moves from 2 to 3.
  EXPECT_EQ(list.GetCurSel(), 3);  // the same row stays selected
  list.Remove(front);
  // Removing the front row shifts the selection back to 2.
  EXPECT_EQ(list.GetCurSel(), 2);
  EXPECT_EQ(rows[3]->GetIndex(), 3);
  list.RemoveAt(2);
  // Removing the selected row itself clears the selection to -1.
  EXPECT_EQ(list.GetCurSel(), -1);
  EXPECT_FALSE(list.SelectItem(7));
  EXPECT_FALSE(list.SelectItem(-2));
  // RemoveAll also clears the selection.
  list.RemoveAll();
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetCurSel(), -1);
  // Only rows can be selected.
  list.Add(new ui::Label());
  // A Label added to the list sits at index 0 but is not a row, so selecting it fails.
  EXPECT_FALSE(list.SelectItem(0));
}

}  // namespace
