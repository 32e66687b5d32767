// Windows driven through the headless back end: notifications, focus,
// timers, message ordering across threads and modal loops.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "test_window.h"
#include "ui/core/backend.h"
#include "ui/controls/button.h"
#include "ui/core/container.h"
#include "ui/controls/edit.h"
#include "ui/backend/headless/headless.h"
#include "ui/controls/label.h"
#include "ui/controls/list.h"
#include "ui/controls/web_browser.h"

namespace {

using uitest::TestWindow;

const char kLayout[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="400,300" caption="0,0,0,30" sizebox="4,4,4,4" roundcorner="3,3" mininfo="200,100">
  <Font id="0" name="Sans" size="12"/>
  <Default name="Button" value="height=&quot;30&quot; textcolor=&quot;#FF010203&quot;"/>
  <VerticalLayout inset="10,10,10,10">
    <HorizontalLayout height="30">
      <Option name="tab1" group="tabs" width="60" selected="true"/>
      <Option name="tab2" group="tabs" width="60"/>
      <Option name="check" width="60"/>
      <Label name="lab" text="hi"/>
    </HorizontalLayout>
    <Edit name="user" height="24"/>
    <Edit name="pwd" height="24" password="true"/>
    <Button name="hidden_btn" visible="false"/>
    <Button name="off_btn" enabled="false"/>
    <Button name="ok" text="OK"/>
    <List name="list" height="100"/>
  </VerticalLayout>
</Window>)";

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wnd = std::make_unique<TestWindow>(kLayout);
    ASSERT_TRUE(wnd->Create(nullptr, "test", ui::UIWS_POPUP, 0));
    wnd->ShowWindow();
  }
  void TearDown() override {
    if (wnd) wnd->Destroy();
  }
  ui::List& List() { return *static_cast<ui::List*>(wnd->pm.FindControl("list")); }
  // Rows named r0.. each holding a label, as the node list builds them.
  void AddRows(int n) {
    for (int i = 0; i < n; ++i) {
      auto* row = new ui::ListContainerElement();
      row->ApplyAttributeList("height=\"20\"");
      row->SetName("r" + std::to_string(i));
      auto* label = new ui::Label();
      label->SetName("serv_name");
      label->SetText("node " + std::to_string(i));
      row->Add(label);
      List().Add(row);
    }
  }

  ui::HeadlessDriver driver;
  std::unique_ptr<TestWindow> wnd;
};

TEST_F(WindowTest, LayoutFactsAndWindowInitOnce) {
  EXPECT_TRUE(wnd->buildError.empty()) << wnd->buildError;
  EXPECT_EQ(wnd->GetClientRect(), (ui::Rect{0, 0, 400, 300}));
  EXPECT_EQ(wnd->pm.GetCaptionRect(), (ui::Rect{0, 0, 0, 30}));
  EXPECT_EQ(wnd->pm.GetSizeBox(), (ui::Rect{4, 4, 4, 4}));
  EXPECT_EQ(wnd->pm.GetRoundCorner(), (ui::Size{3, 3}));
  EXPECT_EQ(wnd->pm.GetMinInfo(), (ui::Size{200, 100}));
  EXPECT_EQ(wnd->pm.GetFont(0).name, "Sans");
  auto* ok = static_cast<ui::Button*>(wnd->pm.FindControl("ok"));
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->GetFixedHeight(), 30);  // from <Default>
  EXPECT_EQ(ok->GetTextColor(), 0xFF010203u);
  EXPECT_EQ(std::string(ok->GetClass()), "ButtonUI");
  EXPECT_EQ(wnd->Types("windowinit"), std::vector<std::string>{"windowinit:"});
  wnd->ShowWindow(false);
  wnd->ShowWindow(true);
  EXPECT_EQ(wnd->Types("windowinit").size(), 1u);
  // Painting draws the button's text where the layout put it.
  bool drew_ok = false;
  for (const ui::PaintOp& op : driver.Paint(*wnd)) {
    if (op.kind == ui::PaintOp::String && op.text == "OK") {
      drew_ok = true;
      EXPECT_EQ(op.rect, ok->GetPos());
      EXPECT_EQ(op.color, 0xFF010203u);
    }
  }
  EXPECT_TRUE(drew_ok);
}

TEST_F(WindowTest, OptionGroupsAndCheckBoxes) {
  auto* tab1 = static_cast<ui::Option*>(wnd->pm.FindControl("tab1"));
  auto* tab2 = static_cast<ui::Option*>(wnd->pm.FindControl("tab2"));
  auto* check = static_cast<ui::Option*>(wnd->pm.FindControl("check"));
  std::vector<bool> state_at_click;
  wnd->onNotify = [&](ui::NotifyMsg& m) {
    if (m.type == "click") state_at_click.push_back(static_cast<ui::Option*>(m.sender)->IsSelected());
  };
  wnd->seen.clear();
  ASSERT_TRUE(driver.Click(*wnd, "tab2"));
  EXPECT_TRUE(tab2->IsSelected());
  EXPECT_FALSE(tab1->IsSelected());
  // Only the chosen option reports the change, after its click.
  EXPECT_EQ(wnd->Types("click"), std::vector<std::string>{"click:tab2"});
  EXPECT_EQ(wnd->Types("selectchanged"), std::vector<std::string>{"selectchanged:tab2"});
  wnd->seen.clear();
  ASSERT_TRUE(driver.Click(*wnd, "tab2"));  // a radio stays on
  EXPECT_TRUE(tab2->IsSelected());
  EXPECT_TRUE(wnd->Types("selectchanged").empty());

  ASSERT_TRUE(driver.Click(*wnd, "check"));
  ASSERT_TRUE(driver.Click(*wnd, "check"));
  EXPECT_FALSE(check->IsSelected());
  // The click handler sees the state before the option changes it.
  EXPECT_EQ(state_at_click, (std::vector<bool>{false, true, false, true}));
  EXPECT_EQ(wnd->Types("selectchanged"),
            (std::vector<std::string>{"selectchanged:check", "selectchanged:check"}));
  // Code can change an option quietly.
  check->Selected(true, false);
  EXPECT_EQ(wnd->Types("selectchanged").size(), 2u);
}

TEST_F(WindowTest, HiddenAndDisabledControlsDoNotClick) {
  EXPECT_FALSE(driver.Click(*wnd, "hidden_btn"));
  EXPECT_FALSE(driver.Click(*wnd, "no_such_control"));
  driver.Click(*wnd, "off_btn");
  EXPECT_TRUE(wnd->Types("click").empty());
  wnd->pm.FindControl("off_btn")->SetEnabled(true);
  EXPECT_TRUE(driver.Click(*wnd, "off_btn"));
  EXPECT_EQ(wnd->Types("click"), std::vector<std::string>{"click:off_btn"});
  // A disabled window takes no clicks at all (a modal child is up).
  wnd->Enable(false);
  EXPECT_FALSE(driver.Click(*wnd, "ok"));
  wnd->Enable(true);
}

TEST_F(WindowTest, ListSelectionNotifications) {
  AddRows(5);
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
  wnd->seen.clear();
  // A click on the row's label reaches the row.
  ASSERT_TRUE(driver.ClickControl(*list.GetItemAt(2)->FindByName("serv_name")));
  EXPECT_EQ(wnd->Types(), (std::vector<std::string>{"itemclick:r2", "itemselect:list"}));
  EXPECT_EQ(wnd->seen[1].w, 2u);
  EXPECT_EQ(wnd->seen[1].l, 1);
  EXPECT_EQ(list.GetCurSel(), 2);
  // Clicking the selected row again is still a choice.
  wnd->seen.clear();
  ASSERT_TRUE(driver.Click(*wnd, "r2"));
  EXPECT_EQ(wnd->Types(), (std::vector<std::string>{"itemclick:r2", "itemselect:list"}));

  // Keys move the selection of the focused list.
  list.SetFocus();
  wnd->seen.clear();
  driver.PressKey(*wnd, ui::UIVK_DOWN);
  EXPECT_EQ(list.GetCurSel(), 3);
  EXPECT_EQ(wnd->Types("itemselect"), std::vector<std::string>{"itemselect:list"});

  // A locked list: rows ignore the mouse.
  list.ApplyAttributeList("mousechild=\"false\"");
  wnd->seen.clear();
  driver.Click(*wnd, "r0");
  EXPECT_TRUE(wnd->Types("itemclick").empty());
  EXPECT_EQ(list.GetCurSel(), 3);
}

TEST_F(WindowTest, RowsMayBeRemovedByTheHandlerTheyNotify) {
  AddRows(3);
  int rebuilt = 0;
  wnd->onNotify = [&](ui::NotifyMsg& m) {
    if (m.type == "itemclick") {
      // Rebuild the list from inside the row's own click.
      List().RemoveAll();
      ++rebuilt;
    }
  };
  ASSERT_TRUE(driver.Click(*wnd, "r1"));
  EXPECT_EQ(rebuilt, 1);
  EXPECT_EQ(List().GetCount(), 0);
  EXPECT_EQ(List().GetCurSel(), -1);
  EXPECT_TRUE(wnd->Types("itemselect").empty());  // the row was gone before it could be selected
}

TEST_F(WindowTest, ControlAndWindowTimers) {
  ui::Control* lab = wnd->pm.FindControl("lab");
  ASSERT_TRUE(wnd->pm.SetTimer(lab, 7, 100));
  driver.AdvanceTime(250);
  EXPECT_EQ(wnd->Types("timer"), (std::vector<std::string>{"timer:lab", "timer:lab"}));
  EXPECT_EQ(wnd->seen.back().w, 7u);
  EXPECT_TRUE(driver.FireControlTimer(*lab, 7));
  EXPECT_EQ(wnd->Types("timer").size(), 3u);
  EXPECT_TRUE(wnd->pm.KillTimer(lab, 7));
  EXPECT_FALSE(wnd->pm.KillTimer(lab, 7));
  driver.AdvanceTime(1000);
  EXPECT_EQ(wnd->Types("timer").size(), 3u);
  EXPECT_FALSE(driver.FireControlTimer(*lab, 7));

  // Window timers arrive as messages, in deadline order.
  std::vector<uintptr_t> fired;
  wnd->onMessage = [&](uint32_t msg, ui::MsgParamW w, ui::MsgParamL) {
    if (msg == ui::UIMSG_TIMER && w < 0x40000000) fired.push_back(w);
    return false;
  };
  wnd->SetTimer(1029, 2000);
  wnd->SetTimer(1030, 1500);
  driver.AdvanceTime(3100);
  EXPECT_EQ(fired, (std::vector<uintptr_t>{1030, 1029, 1030}));
  wnd->KillTimer(1029);
  EXPECT_FALSE(driver.HasTimer(*wnd, 1029));
  EXPECT_FALSE(driver.FireTimer(*wnd, 1029));

  // A control that leaves the tree takes its timers along.
  ASSERT_TRUE(wnd->pm.SetTimer(lab, 1, 100));
  lab->GetParent()->Remove(lab);
  wnd->seen.clear();
  driver.AdvanceTime(500);
  EXPECT_TRUE(wnd->Types("timer").empty());
}

TEST_F(WindowTest, TabOrderAndFocusNotifications) {
  std::vector<std::string> order;
  for (int i = 0; i < 8; ++i) {
    driver.PressKey(*wnd, ui::UIVK_TAB);
    order.push_back(wnd->pm.GetFocus() ? wnd->pm.GetFocus()->GetName() : "-");
  }
  // Hidden and disabled controls are skipped; the order wraps around.
  EXPECT_EQ(order, (std::vector<std::string>{"tab1", "tab2", "check", "user", "pwd", "ok", "list",
                                             "tab1"}));
  driver.PressKey(*wnd, ui::UIVK_TAB, /*shift=*/true);
  EXPECT_EQ(wnd->pm.GetFocus()->GetName(), "list");
  EXPECT_EQ(wnd->Types("killfocus").back(), "killfocus:tab1");
  EXPECT_EQ(wnd->Types("setfocus").back(), "setfocus:list");

  // A "tab" handler that moves the focus itself wins over the default order.
  wnd->onNotify = [&](ui::NotifyMsg& m) {
    if (m.type == "tab" && m.sender->GetName() == "user") wnd->pm.FindControl("ok")->SetFocus();
  };
  wnd->pm.FindControl("user")->SetFocus();
  driver.PressKey(*wnd, ui::UIVK_TAB);
  EXPECT_EQ(wnd->pm.GetFocus()->GetName(), "ok");
  EXPECT_EQ(wnd->Types("tab").back(), "tab:user");

  // A click focuses what it hits, when that takes the focus.
  ASSERT_TRUE(driver.Click(*wnd, "pwd"));
  EXPECT_EQ(wnd->pm.GetFocus()->GetName(), "pwd");
  ASSERT_TRUE(driver.Click(*wnd, "lab"));
  EXPECT_EQ(wnd->pm.GetFocus()->GetName(), "pwd");
}

TEST_F(WindowTest, EditNotifications) {
  auto* user = static_cast<ui::Edit*>(wnd->pm.FindControl("user"));
  EXPECT_FALSE(driver.TextInputActive(*wnd));
  user->SetFocus();
  EXPECT_TRUE(driver.TextInputActive(*wnd));  // the input method follows the text field
  wnd->seen.clear();
  driver.TypeText(*wnd, "ab");
  user->SetText("set by code");  // no notification for code
  driver.PressKey(*wnd, ui::UIVK_BACK);
  driver.PressKey(*wnd, ui::UIVK_RETURN);
  EXPECT_EQ(wnd->Types(), (std::vector<std::string>{"textchanged:user", "textchanged:user",
                                                    "return:user"}));
  EXPECT_EQ(user->GetText(), "set by cod");
  // Return on a focused button clicks it.
  wnd->pm.FindControl("ok")->SetFocus();
  EXPECT_FALSE(driver.TextInputActive(*wnd));
  driver.PressKey(*wnd, ui::UIVK_RETURN);
  EXPECT_EQ(wnd->Types("click"), std::vector<std::string>{"click:ok"});
}

TEST_F(WindowTest, PostedMessagesWaitSentOnesDoNot) {
  const uint32_t kPosted = ui::UIMSG_USER + 1;
  const uint32_t kSent = ui::UIMSG_USER + 2;
  EXPECT_TRUE(wnd->PostMessage(kPosted));
  wnd->SendMessage(kSent);
  EXPECT_EQ(wnd->messages, std::vector<uint32_t>{kSent});
  EXPECT_EQ(driver.Pump(), 1);
  EXPECT_EQ(wnd->messages, (std::vector<uint32_t>{kSent, kPosted}));

  // Posted notifications come after the current handling, in order.
  ui::Control* lab = wnd->pm.FindControl("lab");
  wnd->seen.clear();
  wnd->pm.SendNotify(lab, "route_global", 0, 0, /*async=*/true);
  wnd->pm.SendNotify(lab, "AUTO", 0, 0, true);
  wnd->pm.SendNotify(lab, "now");
  EXPECT_EQ(wnd->Types(), std::vector<std::string>{"now:lab"});
  driver.Pump();
  EXPECT_EQ(wnd->Types(), (std::vector<std::string>{"now:lab", "route_global:lab", "AUTO:lab"}));

  // A posted notification whose sender is destroyed first is dropped.
  wnd->seen.clear();
  wnd->pm.SendNotify(lab, "menu_About", 0, 0, true);
  lab->GetParent()->Remove(lab);
  driver.Pump();
  EXPECT_TRUE(wnd->seen.empty());
}

TEST_F(WindowTest, SendMessageFromWorkerBlocksUntilHandled) {
  const uint32_t kEvent = 0x2251;
  std::thread::id handled_on;
  wnd->onMessage = [&](uint32_t msg, ui::MsgParamW, ui::MsgParamL) {
    if (msg == kEvent) handled_on = std::this_thread::get_id();
    return false;
  };
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    wnd->PostMessage(ui::UIMSG_USER + 5);
    wnd->SendMessage(kEvent);
    returned = true;
  });
  // Nothing runs the window's queue yet, so the sender must still be waiting.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(returned.load());
  EXPECT_TRUE(wnd->messages.empty());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!returned && std::chrono::steady_clock::now() < deadline) {
    driver.Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  worker.join();
  EXPECT_TRUE(returned.load());
  EXPECT_EQ(handled_on, std::this_thread::get_id());
  // Sent messages go before posted ones that were queued earlier.
  EXPECT_EQ(wnd->messages, (std::vector<uint32_t>{kEvent, ui::UIMSG_USER + 5}));
}

TEST_F(WindowTest, SenderIsReleasedWhenTheWindowCloses) {
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    wnd->SendMessage(ui::UIMSG_USER + 9);
    returned = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  wnd->Destroy();
  worker.join();
  EXPECT_TRUE(returned.load());
  // Messages to a window that is gone are refused.
  EXPECT_FALSE(wnd->PostMessage(ui::UIMSG_USER));
  EXPECT_EQ(wnd->SendMessage(ui::UIMSG_USER), 0);
}

TEST_F(WindowTest, ModalDialogReturnsCloseValueAndDisablesOwner) {
  bool deleted = false;
  auto* dlg = new TestWindow(kLayout, &deleted);
  dlg->selfDelete = true;
  dlg->onNotify = [dlg](ui::NotifyMsg& m) {
    if (m.type == "click" && m.sender->GetName() == "ok") dlg->Close(7);
  };
  ASSERT_TRUE(dlg->Create(wnd.get(), "", ui::UIWS_POPUP, ui::UIWS_EX_TOOLWINDOW));
  dlg->CenterWindow();
  bool owner_enabled_during = true;
  driver.PostTask([&] {
    owner_enabled_during = wnd->IsEnabled();
    EXPECT_EQ(driver.FocusWindow(), dlg);
    EXPECT_TRUE(driver.Click(*dlg, "ok"));
  });
  EXPECT_EQ(dlg->ShowModal(), 7);
  EXPECT_TRUE(deleted);  // deleted itself on its final message
  EXPECT_FALSE(owner_enabled_during);
  EXPECT_TRUE(wnd->IsEnabled());
  EXPECT_EQ(driver.FocusWindow(), wnd.get());  // the focus went back to the owner
  EXPECT_FALSE(driver.Stalled());
}

TEST_F(WindowTest, EscapeAndDirectDestroyInsideHandlers) {
  bool deleted = false;
  auto* dlg = new TestWindow(kLayout, &deleted);
  dlg->selfDelete = true;
  dlg->onMessage = [dlg](uint32_t msg, ui::MsgParamW w, ui::MsgParamL) {
    if (msg == ui::UIMSG_KEYDOWN && w == ui::UIVK_ESCAPE) {
      dlg->Close(2);
      return true;
    }
    return false;
  };
  ASSERT_TRUE(dlg->Create(wnd.get(), "", ui::UIWS_POPUP, 0));
  driver.PostTask([&] { driver.PressKey(*dlg, ui::UIVK_ESCAPE); });
  EXPECT_EQ(dlg->ShowModal(), 2);
  EXPECT_TRUE(deleted);

  // A window destroying itself from inside a click (a button handler that
  // opens the next window and destroys this one) must not touch freed memory.
  deleted = false;
  auto* first = new TestWindow(kLayout, &deleted);
  first->selfDelete = true;
  first->onNotify = [first](ui::NotifyMsg& m) {
    if (m.type == "click") first->Destroy();
  };
  ASSERT_TRUE(first->Create(nullptr, "", ui::UIWS_POPUP | ui::UIWS_VISIBLE, 0));
  EXPECT_TRUE(driver.Click(*first, "ok"));
  EXPECT_TRUE(deleted);
}

TEST_F(WindowTest, QuitEndsTheLoopWithItsCode) {
  driver.PostTask([] { ui::PostQuitMessage(3); });
  EXPECT_EQ(ui::MessageLoop(), 3);
  // A modal loop passes the quit on to the loop outside it.
  auto* dlg = new TestWindow(kLayout);
  dlg->selfDelete = true;
  ASSERT_TRUE(dlg->Create(wnd.get(), "", ui::UIWS_POPUP, 0));
  driver.PostTask([] { ui::PostQuitMessage(4); });
  EXPECT_EQ(dlg->ShowModal(), -1);
  EXPECT_EQ(ui::MessageLoop(), 4);
  dlg->Destroy();
}

TEST_F(WindowTest, CenteringAndOwnership) {
  driver.SetWorkArea({0, 0, 1000, 700});
  wnd->MoveWindow(100, 50);
  auto* child = new TestWindow("<Window size=\"100,80\"><Container/></Window>");
  child->selfDelete = true;
  ASSERT_TRUE(child->Create(wnd.get(), "", ui::UIWS_POPUP, 0));
  child->CenterWindow();
  EXPECT_EQ(child->GetWindowRect(), (ui::Rect{250, 160, 350, 240}));  // on the owner
  wnd->ShowWindow(false);
  child->CenterWindow();
  EXPECT_EQ(child->GetWindowRect(), (ui::Rect{450, 310, 550, 390}));  // on the work area
  // Too close to the edge: kept inside the work area.
  wnd->ShowWindow(true);
  wnd->MoveWindow(900, 650);
  child->CenterWindow();
  EXPECT_EQ(child->GetWindowRect(), (ui::Rect{900, 620, 1000, 700}));
  // Destroying the owner takes owned windows with it.
  bool deleted = false;
  auto* owned = new TestWindow("<Container/>", &deleted);
  owned->selfDelete = true;
  ASSERT_TRUE(owned->Create(wnd.get(), "", ui::UIWS_POPUP, 0));
  wnd->Destroy();
  EXPECT_TRUE(deleted);
  EXPECT_EQ(driver.FindWindowByClass("TestWindow"), nullptr);
}

TEST_F(WindowTest, WheelScrollsTheListUnderTheMouse) {
  AddRows(20);
  ui::List& list = List();
  wnd->pm.UpdateLayout();
  driver.Wheel(*wnd, list.GetPos().Center(), -240);
  EXPECT_EQ(list.GetScrollPos().cy, 60);
  driver.Wheel(*wnd, list.GetPos().Center(), 1200);
  EXPECT_EQ(list.GetScrollPos().cy, 0);
  EXPECT_EQ(driver.HitTest(*wnd, {5, 5}), ui::UIHT_CLIENT);
}

}  // namespace

namespace {

// A notice-style pop-up: created and run modally on a worker thread over a
// window of the UI thread, asking that window for something synchronously.
TEST_F(WindowTest, ModalWindowOnAWorkerThreadOverAUiWindow) {
  const uint32_t kShowPayPage = 0x2252;
  std::thread::id pay_handled_on;
  wnd->onMessage = [&](uint32_t msg, ui::MsgParamW, ui::MsgParamL) {
    if (msg == kShowPayPage) pay_handled_on = std::this_thread::get_id();
    return false;
  };
  std::atomic<bool> done{false};
  std::atomic<bool> owner_disabled_during{false};
  int result = 0;
  std::thread worker([&] {
    ui::HeadlessDriver& local = driver;  // acts on this thread's queue
    auto* pop = new TestWindow(kLayout);
    pop->selfDelete = true;
    pop->onNotify = [&, pop](ui::NotifyMsg& m) {
      if (m.type == "click" && m.sender->GetName() == "ok") {
        owner_disabled_during = !wnd->IsEnabled();
        wnd->SendMessage(kShowPayPage);  // waits for the UI thread
        pop->Close(1);
      }
    };
    if (pop->Create(wnd.get(), "", ui::UIWS_POPUP, ui::UIWS_EX_TOOLWINDOW)) {
      local.PostTask([&local, pop] { local.Click(*pop, "ok"); });
      result = pop->ShowModal();
    }
    done = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done && std::chrono::steady_clock::now() < deadline) {
    driver.Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  worker.join();
  driver.Pump();
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(owner_disabled_during.load());
  EXPECT_TRUE(wnd->IsEnabled());
  EXPECT_EQ(pay_handled_on, std::this_thread::get_id());
}

TEST_F(WindowTest, WebBrowserNavigatesAndAsksItsHandler) {
  uitest::TestWindow page(
      "<Window size=\"300,200\"><TabLayout name=\"switch\"><Container/>"
      "<WebBrowser name=\"payweb\"/></TabLayout></Window>");
  ASSERT_TRUE(page.Create(nullptr, "", ui::UIWS_POPUP, 0));
  auto* web = static_cast<ui::WebBrowser*>(page.pm.FindControl("payweb"));
  ASSERT_NE(web, nullptr);
  web->NavigateUrl("about:blank");
  web->NavigateUrl("http://127.0.0.1/pay?x=1&p=abc");
  EXPECT_EQ(driver.Navigations(*web),
            (std::vector<std::string>{"about:blank", "http://127.0.0.1/pay?x=1&p=abc"}));
  EXPECT_EQ(web->GetUrl(), "http://127.0.0.1/pay?x=1&p=abc");
  // Without a handler a new window is refused.
  EXPECT_TRUE(driver.RequestNewWindow(*web, "http://example.invalid/"));
  struct Handler : ui::WebBrowserEventHandler {
    bool NewWindow(ui::WebBrowser*, const std::string& url) override {
      asked.push_back(url);
      return url.rfind("inline:", 0) == 0;
    }
    std::vector<std::string> asked;
  } handler;
  web->SetWebBrowserEventHandler(&handler);
  EXPECT_TRUE(driver.RequestNewWindow(*web, "inline:credit"));
  EXPECT_FALSE(driver.RequestNewWindow(*web, "http://127.0.0.1/other"));
  EXPECT_EQ(handler.asked, (std::vector<std::string>{"inline:credit", "http://127.0.0.1/other"}));

  // The native view follows its page of the tab layout.
  page.ShowWindow();
  auto* tabs = static_cast<ui::TabLayout*>(page.pm.FindControl("switch"));
  tabs->SelectItem(1);
  driver.Paint(page);
  EXPECT_TRUE(driver.WebViewShown(*web));
  EXPECT_EQ(web->GetPos(), (ui::Rect{0, 0, 300, 200}));
  tabs->SelectItem(0);
  driver.Paint(page);
  EXPECT_FALSE(driver.WebViewShown(*web));
  page.Destroy();
}

TEST_F(WindowTest, TrayIconMenuAndEvents) {
  const uint32_t kTrayMsg = 1024;
  std::vector<ui::MsgParamL> tray_events;
  wnd->onMessage = [&](uint32_t msg, ui::MsgParamW, ui::MsgParamL l) {
    if (msg == kTrayMsg) tray_events.push_back(l);
    return msg == kTrayMsg;
  };
  EXPECT_FALSE(driver.TrayEvent(*wnd, ui::UIMSG_LBUTTONDBLCLK));  // no icon yet
  {
    std::unique_ptr<ui::TrayIcon> tray = ui::GetBackend().CreateTrayIcon(*wnd, kTrayMsg);
    tray->SetIcon(127);
    tray->SetToolTip("volan");
    tray->ShowBalloon("volan", "connected");
    EXPECT_EQ(driver.Tray(*wnd).icon, 127);
    EXPECT_EQ(driver.Tray(*wnd).balloonText, "connected");
    tray->HideBalloon();
    EXPECT_EQ(driver.Tray(*wnd).balloonText, "");
    const ui::MenuItems items = {{14, "Show"}, {13, "About"}};
    tray->SetMenu(items);
    EXPECT_EQ(driver.Tray(*wnd).menu, items);
    EXPECT_FALSE(driver.TrayMenuChoose(*wnd, 99));  // not an item
    // A choice arrives later, as a message, never as a return value.
    ASSERT_TRUE(driver.TrayMenuChoose(*wnd, 13));
    EXPECT_TRUE(tray_events.empty());
    driver.Pump();
    EXPECT_EQ(tray_events, std::vector<ui::MsgParamL>{ui::UIMSG_COMMAND});
    EXPECT_TRUE(driver.TrayEvent(*wnd, ui::UIMSG_RBUTTONDOWN));
    EXPECT_EQ(tray_events, (std::vector<ui::MsgParamL>{ui::UIMSG_COMMAND, ui::UIMSG_RBUTTONDOWN}));
  }
  EXPECT_FALSE(driver.Tray(*wnd).exists);  // gone with its object
  EXPECT_FALSE(driver.TrayEvent(*wnd, ui::UIMSG_LBUTTONDBLCLK));
}

}  // namespace

namespace {

// Two UI threads sending to each other: the waiting sender answers what is
// sent to its own windows meanwhile, so neither locks up.
TEST_F(WindowTest, CrossSendsBetweenTwoUiThreadsDoNotLockUp) {
  std::atomic<TestWindow*> other{nullptr};
  std::atomic<bool> done{false};
  std::vector<std::string> log;  // written on both threads, one at a time by construction
  wnd->onMessage = [&](uint32_t msg, ui::MsgParamW, ui::MsgParamL) {
    if (msg == ui::UIMSG_USER + 20) {
      log.push_back("main got 20");
      other.load()->SendMessage(ui::UIMSG_USER + 21);
      log.push_back("main sent 21");
    }
    return false;
  };
  std::thread worker([&] {
    auto* mine = new TestWindow("<Container/>");
    mine->onMessage = [&](uint32_t msg, ui::MsgParamW, ui::MsgParamL) {
      if (msg == ui::UIMSG_USER + 21) log.push_back("worker got 21");
      return false;
    };
    ASSERT_TRUE(mine->Create(nullptr, "", ui::UIWS_POPUP, 0));
    other = mine;
    wnd->SendMessage(ui::UIMSG_USER + 20);
    log.push_back("worker sent 20");
    mine->Destroy();
    delete mine;
    done = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done && std::chrono::steady_clock::now() < deadline) {
    driver.Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  worker.join();
  EXPECT_EQ(log, (std::vector<std::string>{"main got 20", "worker got 21", "main sent 21",
                                           "worker sent 20"}));
}

}  // namespace
