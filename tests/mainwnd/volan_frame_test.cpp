// The main window on the headless back end: rows, tabs, selection and
// locking, refreshed nodes, the latency cells, tray, menu, web panes and
// the exit path.
#include <functional>
#include <gtest/gtest.h>

#include <thread>

#include "account/sign_in_request.h"
#include "frame_fixture.h"
#include "mainwnd/custom_controls.h"
#include "platform/fs.h"
#include "platform/web_page.h"
#include "shell/language.h"
#include "shell/paths.h"
#include "ui/controls/button.h"
#include "ui/controls/label.h"
#include "ui/controls/list.h"
#include "ui/controls/progress.h"
#include "ui/core/container.h"

namespace {

// Returns the text color when the control is a ui::Label and 0 for anything else, so a check on a
// part that is not a label fails on the color instead of dereferencing a null pointer.
ui::Color TextColor(ui::Control* c) {
  auto* label = dynamic_cast<ui::Label*>(c);
  return label ? label->GetTextColor() : 0;
}

// Lists the names of the direct children in their order; a control that is not a ui::Container, or
// a null control, gives an empty list because the dynamic_cast yields null and the loop never
// runs.
std::vector<std::string> ChildNames(ui::Control* c) {
  std::vector<std::string> names;
  auto* box = dynamic_cast<ui::Container*>(c);
  for (int i = 0; box && i < box->GetCount(); ++i) names.push_back(box->GetItemAt(i)->GetName());
  return names;
}

TEST_F(FrameTest, RowIsBuiltFromTheRecordAsTheLayoutDataSays) {
  // The last record field is the connection type; each "NAME=port" cell in it becomes a hidden
  // child named after its protocol, which is why PPTP and OVPN-UDP appear among the body's
  // children below.
  ASSERT_TRUE(Open(AccountReplyOf(
      {NodeRecord("香港", "hk1", "10.0.0.1", "21", "100", "PPTP=1723#OVPN-UDP=10000-20000#")})));
  ui::Control* row = frame->RowAt(0);
  ASSERT_TRUE(row);
  EXPECT_STREQ(row->GetClass(), "ListContainerElementUI");
  EXPECT_EQ(row->GetFixedHeight(), 35);
  // The row holds one body container at index 0, and the named cells are children of that body
  // rather than of the row.
  ui::Control* body = dynamic_cast<ui::Container*>(row)->GetItemAt(0);
  EXPECT_EQ(ChildNames(body),
            (std::vector<std::string>{"first_area", "serv_desc", "serv_delay", "last_area",
                                      "serv_ip", "serv_allow", "conn_type", "PPTP", "OVPN-UDP",
                                      "area"}));
  ui::Control* first = RowPart(0, "first_area");
  EXPECT_EQ(first->GetFixedWidth(), 180);
  EXPECT_EQ(ChildNames(first), (std::vector<std::string>{"flag_ico", "serv_name"}));
  ui::Control* flag = RowPart(0, "flag_ico");
  EXPECT_EQ(flag->GetBkImage(), "hongkong.png");
  EXPECT_EQ(flag->GetPadding(), (ui::Rect{10, 12, 0, 0}));
  EXPECT_EQ(flag->GetFixedWidth(), 16);
  EXPECT_EQ(flag->GetFixedHeight(), 12);
  EXPECT_EQ(RowPart(0, "serv_name")->GetText(), "hk1");
  EXPECT_EQ(RowPart(0, "serv_desc")->GetText(), "desc hk1");
  EXPECT_EQ(RowPart(0, "serv_desc")->GetFixedWidth(), 312);
  EXPECT_EQ(RowPart(0, "serv_delay")->GetFixedWidth(), 75);
  EXPECT_EQ(RowPart(0, "last_area")->GetFixedWidth(), 95);
  EXPECT_EQ(ChildNames(RowPart(0, "last_area")).size(), 2u);
  // The bar's value is the record's online count, 21, over a max field of 100, and its fore image
  // is picked from that percentage.
  auto* bar = dynamic_cast<ui::Progress*>(RowPart(0, "serv_playload"));
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->GetParent()->GetFixedWidth(), 50);
  EXPECT_EQ(bar->GetParent()->GetFixedHeight(), 11);
  EXPECT_EQ(bar->GetMinValue(), 0);
  EXPECT_EQ(bar->GetMaxValue(), 100);
  EXPECT_EQ(bar->GetValue(), 21);
  EXPECT_EQ(bar->GetBkImage(), "jdt_back.png");
  EXPECT_EQ(bar->GetForeImage(), "jdt0.png");
  auto* percent = dynamic_cast<ui::Label*>(RowPart(0, "percent"));
  // The percent text is padded on the left to four characters: " 21%" here, "  0%" and "150%" in
  // the next test.
  EXPECT_EQ(percent->GetText(), " 21%");
  // The list names textpadding twice; the last one counts.
  EXPECT_EQ(percent->GetTextPadding(), (ui::Rect{0, 12, 0, 0}));
  // These cells keep raw record data that stays readable while invisible; conn_type holds the
  // whole unparsed string, and each protocol cell holds its port or port range as written.
  const std::pair<const char*, const char*> hidden[] = {
      {"serv_ip", "10.0.0.1"}, {"serv_allow", "1"},       {"PPTP", "1723"},
      {"OVPN-UDP", "10000-20000"}, {"area", "香港"},
      {"conn_type", "PPTP=1723#OVPN-UDP=10000-20000#"}};
  for (const auto& [name, text] : hidden) {
    ui::Control* c = RowPart(0, name);
    ASSERT_TRUE(c) << name;
    EXPECT_FALSE(c->IsVisible()) << name;
    EXPECT_EQ(c->GetText(), text) << name;
  }
}

TEST_F(FrameTest, FlagAndUsageBarFollowTheRecord) {
  const struct {
    const char* area;
    const char* online;
    const char* max;
    const char* flag;
    const char* bar;
    const char* percent;
  } cases[] = {
      {"中国电信", "22", "100", "cha.png", "jdt1.png", " 22%"},
      {"美国", "41", "100", "usa.png", "jdt1.png", " 41%"},
      {"日本", "42", "100", "jpa.png", "jdt2.png", " 42%"},
      {"韩国", "81", "100", "korea.png", "jdt3.png", " 81%"},
      {"英国", "82", "100", "uk.png", "jdt4.png", " 82%"},
      {"火星", "150", "100", "unknown.png", "jdt4.png", "150%"},
      {"新加坡", "5", "0", "sg.png", "jdt0.png", "  0%"},
      {"德国", "5", "", "de.png", "jdt0.png", "  0%"},
  };
  // Rows are built in record order, so list index i matches case i below.
  std::vector<std::string> records;
  for (const auto& c : cases) records.push_back(NodeRecord(c.area, "n", "10.0.0.9", c.online, c.max));
  ASSERT_TRUE(Open(AccountReplyOf(records)));
  // Bar images follow the percentage at the edges these cases pin: 21 gives jdt0, 22 and 41 give
  // jdt1, 42 gives jdt2, 81 gives jdt3, 82 and above give jdt4; a max of "0" or "" shows 0% with
  // jdt0, and 150 over 100 is shown unclamped.
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    SCOPED_TRACE(cases[i].area);
    EXPECT_EQ(RowPart(i, "flag_ico")->GetBkImage(), cases[i].flag);
    EXPECT_EQ(RowPart(i, "serv_playload")->GetForeImage(), cases[i].bar);
    EXPECT_EQ(RowPart(i, "percent")->GetText(), cases[i].percent);
  }
}

TEST_F(FrameTest, TabsShowTheirAreasAndPickTheFirstRow) {
  const std::vector<std::string> records = {
      NodeRecord("免费香港", "free1", "10.0.0.1"), NodeRecord("免费", "free2", "10.0.0.2"),
      NodeRecord("美国", "us1", "10.0.0.3"),       NodeRecord("美国", "us2", "10.0.0.4"),
      NodeRecord("中国电信", "cn1", "10.0.0.5"),   NodeRecord("火星", "mars", "10.0.0.6")};
  ASSERT_TRUE(Open(AccountReplyOf(records)));
  // Opening lands on the allopt tab with row 0 selected and its name shown in curnode.
  EXPECT_EQ(frame->CurrentArea, "allopt");
  EXPECT_EQ(frame->SelectedRowIndex, 0);
  EXPECT_EQ(TextOf("curnode"), "free1");
  const struct {
    const char* tab;
    int rows;
    const char* first;
  } tabs[] = {{"freeopt", 2, "free1"}, {"americaopt", 2, "us1"}, {"Chinaopt", 1, "cn1"},
              {"hkopt", 0, nullptr},   {"allopt", 6, "free1"}};
  for (const auto& t : tabs) {
    SCOPED_TRACE(t.tab);
    // Reset before each click so the count checked below comes from that tab switch alone.
    conn->clearedChoices = 0;
    ASSERT_TRUE(drv.Click(*frame, t.tab));
    EXPECT_EQ(frame->CurrentArea, t.tab);
    auto* list = dynamic_cast<ui::List*>(Find("serverlist"));
    EXPECT_EQ(list->GetCount(), t.rows);
    // A tab with rows selects its first row without clearing the connection side's choice; an
    // empty tab sets SelectedRowIndex to -1, shows the str_no key and clears the choice once. The
    // free tab takes both the 免费 and 免费香港 rows, while hkopt shows none.
    if (t.first) {
      EXPECT_EQ(list->GetCurSel(), 0);
      EXPECT_EQ(TextOf("curnode"), t.first);
      EXPECT_EQ(conn->clearedChoices, 0);
    } else {
      EXPECT_EQ(frame->SelectedRowIndex, -1);
      EXPECT_EQ(TextOf("curnode"), "str_no");
      EXPECT_EQ(conn->clearedChoices, 1);
    }
  }
  // While connected an empty tab leaves the current node alone.
  conn->connected = true;
  ASSERT_TRUE(drv.Click(*frame, "hkopt"));
  EXPECT_EQ(TextOf("curnode"), "free1");
  EXPECT_EQ(conn->clearedChoices, 0);
}

// The second AccountReplyOf argument gives account type "11", for which the first selection skips
// the two free rows and lands on jp1 at index 2; switching to the free tab still selects that
// tab's first row.
TEST_F(FrameTest, AccountElevenStartsAfterTheFreeNodes) {
  ASSERT_TRUE(Open(AccountReplyOf({NodeRecord("免费", "f1", "10.0.0.1"),
                                   NodeRecord("免费", "f2", "10.0.0.2"),
                                   NodeRecord("日本", "jp1", "10.0.0.3")},
                                  "11")));
  EXPECT_EQ(frame->SelectedRowIndex, 2);
  EXPECT_EQ(TextOf("curnode"), "jp1");
  ASSERT_TRUE(drv.Click(*frame, "freeopt"));
  EXPECT_EQ(frame->SelectedRowIndex, 0);
}

TEST_F(FrameTest, SelectionHighlightsOneRowAndTellsTheConnectionSide) {
  ASSERT_TRUE(Open(AccountReplyOf({NodeRecord("日本", "jp1", "10.0.0.1"),
                                   NodeRecord("美国", "us1", "10.0.0.2"),
                                   NodeRecord("韩国", "kr1", "10.0.0.3")})));
  // kHigh is the text color of the selected row's cells and kPlain that of the others.
  constexpr ui::Color kHigh = 0xFFB16FA1, kPlain = 0xFF666666;
  // Row 0 is selected on opening, so it is highlighted before any click.
  for (const char* name : {"serv_name", "serv_desc", "serv_delay", "percent"})
    EXPECT_EQ(TextColor(RowPart(0, name)), kHigh) << name;
  ASSERT_TRUE(drv.ClickControl(*frame->RowAt(2)));
  EXPECT_EQ(frame->SelectedRowIndex, 2);
  EXPECT_EQ(TextOf("curnode"), "kr1");
  EXPECT_EQ(frame->SelectedNodeName, "kr1");
  EXPECT_EQ(frame->SelectedNodeArea, "韩国");
  for (const char* name : {"serv_name", "serv_desc", "serv_delay", "percent"}) {
    EXPECT_EQ(TextColor(RowPart(2, name)), kHigh) << name;
    EXPECT_EQ(TextColor(RowPart(0, name)), kPlain) << name;
  }
  // The connection side is told each selection in order: 0 from opening, then 2 from the click.
  EXPECT_EQ(conn->selections, (std::vector<int>{0, 2}));
}

TEST_F(FrameTest, TheConnectedNodeComesUpSelectedAndLocked) {
  ASSERT_TRUE(Open(AccountReplyOf({NodeRecord("日本", "jp1", "10.0.0.1"),
                                   NodeRecord("美国", "us1", "10.0.0.2"),
                                   NodeRecord("美国", "us2", "10.0.0.3")})));
  auto* list = dynamic_cast<ui::List*>(Find("serverlist"));
  // us2 was chosen, then connected.
  conn->busy = true;
  frame->ConnectedNodeName = "us2";
  frame->SelectedNodeArea = "美国";
  ASSERT_TRUE(drv.Click(*frame, "americaopt"));
  EXPECT_EQ(frame->SelectedRowIndex, 1);
  EXPECT_EQ(frame->ConnectedRowIndex, 1);
  EXPECT_EQ(list->GetCurSel(), 1);
  // Locking disables mouse input on the rows, so clicks can no longer change the selection.
  EXPECT_FALSE(list->IsMouseChildEnabled());
  EXPECT_EQ(TextColor(RowPart(1, "serv_name")), 0xFFB16FA1u);
  // The user cannot pick another row meanwhile.
  EXPECT_FALSE(drv.ClickControl(*frame->RowAt(0)) && list->GetCurSel() == 0);
  // Even a direct SelectItem leaves SelectedRowIndex at 1 and sends nothing new to the connection
  // side.
  list->SelectItem(0);
  EXPECT_EQ(frame->SelectedRowIndex, 1);
  EXPECT_EQ(conn->selections, (std::vector<int>{0}));  // the first tab only

  // Unlocked on the tab of the node: its row again.
  conn->busy = false;
  // Unlocking on the tab that holds the connected node restores mouse input and keeps its row
  // selected.
  frame->LockNodeList(false);
  EXPECT_TRUE(list->IsMouseChildEnabled());
  EXPECT_EQ(frame->SelectedRowIndex, 1);
  // On another area's tab the selection is cleared.
  conn->busy = true;
  ASSERT_TRUE(drv.Click(*frame, "japopt"));
  // Set after the tab click so the connected row and area point at the American tab while japopt
  // is shown; unlocking then clears the selection in both the frame and the list.
  frame->ConnectedRowIndex = 1;
  frame->SelectedNodeArea = "美国";
  conn->busy = false;
  frame->LockNodeList(false);
  EXPECT_EQ(frame->SelectedRowIndex, -1);
  EXPECT_EQ(list->GetCurSel(), -1);
}

TEST_F(FrameTest, RefreshedRepliesRebuildTheShownTab) {
  ASSERT_TRUE(Open(AccountReplyOf({NodeRecord("美国", "us1", "10.0.0.1")})));
  ASSERT_TRUE(drv.Click(*frame, "americaopt"));
  // The refresh worker hands the reply over from its own thread.
  std::thread worker([&] {
    // The reply is handed over from the worker thread; shownChoices is read before Pump so the
    // later check shows that handling the reply offered the choices again.
    frame->NodesReady().Deliver(AccountReplyOf({NodeRecord("日本", "jp1", "10.0.0.5"),
                                                NodeRecord("美国", "us7", "10.0.0.7"),
                                                NodeRecord("美国", "us8", "10.0.0.8")}));
  });
  worker.join();
  const int shown = conn->shownChoices;
  drv.Pump();
  // The shown tab is rebuilt in place: it keeps americaopt, lists us7 and us8 and selects us7,
  // while the first model group holds all three records.
  EXPECT_EQ(frame->CurrentArea, "americaopt");
  EXPECT_EQ(dynamic_cast<ui::List*>(Find("serverlist"))->GetCount(), 2);
  EXPECT_EQ(TextOf("curnode"), "us7");
  EXPECT_EQ(frame->Model().Groups()[0].size(), 3u);
  EXPECT_GT(conn->shownChoices, shown);
}

TEST_F(FrameTest, LatencyCellsFillAndTheButtonComesBack) {
  // The echoer's replies are scripted per address in this numeric form.
  const std::uint32_t fast = InetAddr("10.0.0.1");
  const std::uint32_t silent = InetAddr("10.0.0.2");
  ASSERT_TRUE(Open(AccountReplyOf({NodeRecord("日本", "jp1", "10.0.0.1"),
                                   NodeRecord("日本", "jp2", "10.0.0.2")})));
  // The pass of windowinit found no scripts; script and ping again.
  WaitForProbes();
  // Five scripted replies of 10, 20, 30, 40 and 100 ms must show "25ms", which is neither their
  // mean (40) nor their median (30).
  echoer->Script(fast, {{true, 10}, {true, 20}, {true, 30}, {true, 40}, {true, 100}});
  (void)silent;
  ASSERT_TRUE(drv.Click(*frame, "btn_ping"));
  // The ping button stays disabled while probes run and comes back once they finish.
  EXPECT_FALSE(Find("btn_ping")->IsEnabled());
  WaitForProbes();
  EXPECT_EQ(RowPart(0, "serv_delay")->GetText(), "25ms");
  EXPECT_EQ(RowPart(1, "serv_delay")->GetText(), "str_ping_timeout");
  EXPECT_TRUE(Find("btn_ping")->IsEnabled());
  // While connected nothing is sent: the cells show what was measured.
  const size_t calls = echoer->Calls().size();
  // The cell is cleared first so the checks show that PingAll refills it from the stored result
  // rather than leaving it as it was.
  RowPart(0, "serv_delay")->SetText("");
  conn->connected = true;
  frame->PingAll();
  EXPECT_EQ(RowPart(0, "serv_delay")->GetText(), "25ms");
  EXPECT_EQ(RowPart(1, "serv_delay")->GetText(), "str_ping_timeout");
  EXPECT_FALSE(Find("btn_ping")->IsEnabled());
  // The wait gives a stray probe time to reach the echoer; the unchanged call count shows none was
  // sent while connected.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(echoer->Calls().size(), calls);
}

TEST_F(FrameTest, RowsOutOfViewAreMadeWhenNeededAndShowTheSame) {
  std::vector<std::string> records;
  // Sixty rows, more than are built when the list opens.
  for (int i = 0; i < 60; ++i)
    records.push_back(NodeRecord("日本", "jp" + std::to_string(i), "10.0.1." + std::to_string(i)));
  ASSERT_TRUE(Open(AccountReplyOf(records)));
  WaitForProbes();
  // content counts a row's children: 1 means its body was made, 0 means a placeholder row that
  // already has the 35 px height of a built one.
  auto content = [&](int index) { return dynamic_cast<ui::Container*>(frame->RowAt(index))->GetCount(); };
  EXPECT_EQ(content(0), 1);
  EXPECT_EQ(content(50), 0);
  EXPECT_EQ(frame->RowAt(50)->GetFixedHeight(), 35);
  // A latency result for a row not made yet is shown once it is.
  echoer->Script(InetAddr("10.0.1.50"), {{true, 7}});
  ASSERT_TRUE(drv.Click(*frame, "btn_ping"));
  WaitForProbes();
  // The ping does not make row 50; the texts read through RowPart are what the row shows when it
  // is made, including the stored 7 ms result.
  EXPECT_EQ(content(50), 0);
  EXPECT_EQ(RowPart(50, "serv_delay")->GetText(), "7ms");
  EXPECT_EQ(RowPart(50, "serv_name")->GetText(), "jp50");
  EXPECT_EQ(RowPart(51, "serv_delay")->GetText(), "str_ping_timeout");
  EXPECT_EQ(RowPart(50, "serv_ip")->GetText(), "10.0.1.50");
  // Selecting it highlights it like any other row.
  auto* list = frame->Manager().FindControlAs<ui::List>("serverlist");
  // Selecting a far row sets the node name and moves the highlight off row 0 the same as for a
  // built row.
  list->SelectItem(55);
  EXPECT_EQ(frame->SelectedNodeName, "jp55");
  EXPECT_EQ(TextColor(RowPart(55, "serv_name")), 0xFFB16FA1u);
  EXPECT_EQ(TextColor(RowPart(0, "serv_name")), 0xFF666666u);
}

TEST_F(FrameTest, NodesSharingAServerAllShowItsLatency) {
  const std::uint32_t shared = InetAddr("10.0.0.1");
  ASSERT_TRUE(Open(AccountReplyOf({NodeRecord("日本", "jp-udp", "10.0.0.1"),
                                   NodeRecord("日本", "jp2", "10.0.0.2"),
                                   NodeRecord("日本", "jp-tcp", "10.0.0.1")})));
  WaitForProbes();
  echoer->Script(shared, {{true, 10}, {true, 20}, {true, 30}, {true, 40}, {true, 100}});
  ASSERT_TRUE(drv.Click(*frame, "btn_ping"));
  WaitForProbes();
  EXPECT_EQ(RowPart(0, "serv_delay")->GetText(), "25ms");
  EXPECT_EQ(RowPart(1, "serv_delay")->GetText(), "str_ping_timeout");
  EXPECT_EQ(RowPart(2, "serv_delay")->GetText(), "25ms");
}

TEST_F(FrameTest, TrayIconMenuAndBalloon) {
  ASSERT_TRUE(Open(AccountReplyOf({NodeRecord("日本", "jp1", "10.0.0.1")})));
  // After opening, the tray has icon 127, the app name key as tip, and four menu entries with ids
  // 14, 15, 13 and 12 in that order.
  ui::TrayState tray = drv.Tray(*frame);
  ASSERT_TRUE(tray.exists);
  EXPECT_EQ(tray.icon, 127);
  EXPECT_EQ(tray.tip, GetLangText("volanacc"));
  EXPECT_EQ(tray.menu, (ui::MenuItems{{14, GetLangText("showmain")},
                                      {15, GetLangText("setting")},
                                      {13, GetLangText("about")},
                                      {12, GetLangText("exitvolan")}}));
  frame->SetTrayIcon(kTrayIconConnected);
  EXPECT_EQ(drv.Tray(*frame).icon, 129);

  // true hides the window while the balloon shows; the balloon carries the app name as its title
  // and a timer clears it after 6000 ms.
  frame->ShowBalloon("str_connect_ok[jp1]", true);
  tray = drv.Tray(*frame);
  EXPECT_EQ(tray.balloonTitle, GetLangText("volanacc"));
  EXPECT_EQ(tray.balloonText, "str_connect_ok[jp1]");
  EXPECT_FALSE(frame->IsVisible());
  ASSERT_TRUE(drv.HasTimer(*frame, TIMER_BALLOON_HIDE));
  drv.AdvanceTime(6000);
  EXPECT_EQ(drv.Tray(*frame).balloonText, "");
  // A double click brings the window back.
  ASSERT_TRUE(drv.TrayEvent(*frame, ui::UIMSG_LBUTTONDBLCLK));
  drv.Pump();
  EXPECT_TRUE(frame->IsVisible());
  // With false the balloon leaves a shown window visible.
  frame->ShowBalloon("str_connect_break", false);
  EXPECT_TRUE(frame->IsVisible());

  // Menu: show, settings, about.
  frame->ShowWindow(false, false);
  ASSERT_TRUE(drv.TrayMenuChoose(*frame, kTrayShowMain));
  drv.Pump();
  EXPECT_TRUE(frame->IsVisible());
  ASSERT_TRUE(drv.TrayMenuChoose(*frame, kTraySetting));
  drv.Pump();
  EXPECT_EQ(settingsOpened, 1);
  bool aboutSeen = false;
  ASSERT_TRUE(drv.TrayMenuChoose(*frame, kTrayAbout));
  // Later queues the click so it runs while the About window is up during the Pump that follows.
  Later([&] { aboutSeen = ClickIn("AboutFrame", "closebtn"); });
  drv.Pump();
  EXPECT_TRUE(aboutSeen);
}

TEST_F(FrameTest, MenuEntriesOpenPagesAndWindows) {
  ASSERT_TRUE(Open(AccountReplyOf({NodeRecord("日本", "jp1", "10.0.0.1")})));
  const struct {
    const char* entry;
    std::string url;  // "" when no page opens
  } cases[] = {{"menu_Home", frame->SiteUrl}, {"menu_Help", kHelpUrl},
               {"menu_Navigater", kNavUrl},   {"menu_Setting", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    // opened collects the addresses the frame hands to the system opener.
    opened.clear();
    // Through the real menu window.
    ASSERT_TRUE(drv.Click(*frame, "menubtn"));
    drv.Pump();
    ASSERT_TRUE(ClickIn("MenuWnd", c.entry));
    drv.Pump();
    if (c.url.empty())
      EXPECT_TRUE(opened.empty());
    else
      EXPECT_EQ(opened, std::vector<std::string>{c.url});
  }
  // Of the four menu entries only menu_Setting opened the settings window; the button opens it a
  // second time.
  EXPECT_EQ(settingsOpened, 1);
  ASSERT_TRUE(drv.Click(*frame, "settingBtn"));
  EXPECT_EQ(settingsOpened, 2);
  opened.clear();
  ASSERT_TRUE(drv.Click(*frame, "logo_url"));
  EXPECT_EQ(opened, std::vector<std::string>{frame->SiteUrl});
}

TEST_F(FrameTest, WebPanesOpenTheirPagesWithTheAccountToken) {
  ASSERT_TRUE(Open(AccountReplyOf({NodeRecord("日本", "jp1", "10.0.0.1")})));
  // The token must be non-empty and must not contain the text "alice" as it stands.
  const std::string token = AccountToken().value_or("");
  ASSERT_FALSE(token.empty());
  EXPECT_EQ(token.find("alice"), std::string::npos);
  auto navigations = [&](const char* pane) {
    return drv.Navigations(*dynamic_cast<ui::WebBrowser*>(Find(pane)));
  };
  auto* tabs = dynamic_cast<ui::TabLayout*>(Find("switch"));
  // Each pane starts on about:blank and navigates after a delay, 100 ms for the mini user center.
  EXPECT_EQ(navigations("miniUserCenter").back(), "about:blank");
  drv.AdvanceTime(100);
  EXPECT_EQ(navigations("miniUserCenter").back(), std::string(kMyUrl) + "&p=" + token);

  const struct {
    const char* option;
    const char* pane;
    int page;
    std::string url;
  } pages[] = {{"optPay", "payweb", 1, std::string(kPayUrl) + "&p=" + token},
               {"optCredit", "creditweb", 2, std::string(kCreditUrl) + "&p=" + token},
               {"optNav", "navweb", 3, kNavUrl}};
  for (const auto& p : pages) {
    SCOPED_TRACE(p.option);
    ASSERT_TRUE(drv.Click(*frame, p.option));
    EXPECT_EQ(tabs->GetCurSel(), p.page);
    EXPECT_EQ(navigations(p.pane).back(), "about:blank");
    // The delay is exactly 100 ms: at 99 the pane is still blank and at 100 it loads base URL +
    // "&p=" + token; the nav pane's address carries no token.
    drv.AdvanceTime(99);
    EXPECT_EQ(navigations(p.pane).back(), "about:blank");
    drv.AdvanceTime(1);
    EXPECT_EQ(navigations(p.pane).back(), p.url);
  }
  // optZavor returns the switch to page 0.
  ASSERT_TRUE(drv.Click(*frame, "optZavor"));
  EXPECT_EQ(tabs->GetCurSel(), 0);

  // New windows asked for by a page.
  auto* nav = dynamic_cast<ui::WebBrowser*>(Find("navweb"));
  // inline:credit and inline:pay select their tab and option inside the frame; of the other
  // requests, only the http address reaches the opener, though every request reports true.
  EXPECT_TRUE(drv.RequestNewWindow(*nav, "inline:credit"));
  EXPECT_EQ(tabs->GetCurSel(), 2);
  EXPECT_TRUE(dynamic_cast<ui::Option*>(Find("optCredit"))->IsSelected());
  EXPECT_TRUE(drv.RequestNewWindow(*nav, "inline:pay"));
  EXPECT_EQ(tabs->GetCurSel(), 1);
  EXPECT_TRUE(drv.RequestNewWindow(*nav, "http://elsewhere.example/x"));
  EXPECT_TRUE(drv.RequestNewWindow(*nav, "file:///etc/passwd"));
  EXPECT_TRUE(drv.RequestNewWindow(*nav, "C:\\Windows\\system32\\calc.exe"));
  EXPECT_EQ(opened, std::vector<std::string>{"http://elsewhere.example/x"});

  // The notice window's payment link.
  ASSERT_TRUE(drv.Click(*frame, "optZavor"));
  // The message selects the pay tab and its option from the zavor page.
  frame->SendMessage(WM_SHOW_PAYPAGE);
  EXPECT_EQ(tabs->GetCurSel(), 1);
  EXPECT_TRUE(dynamic_cast<ui::Option*>(Find("optPay"))->IsSelected());
}

TEST_F(FrameTest, WithoutAVersionFileTheUserIsToldAndPanesStayBlank) {
  // With version.ini gone, opening shows a PopBox with the msg_no_version key.
  ASSERT_TRUE(std::filesystem::remove(ConfigDir() + "version.ini"));
  std::string shown;
  // Queued before Open so the box that opening raises is read and dismissed.
  Later([&] {
    if (ui::WindowWnd* box = drv.FindWindowByClass("PopBox")) {
      shown = drv.Find(*box, "text")->GetText();
      drv.Click(*box, "ok");
    }
  });
  ASSERT_TRUE(Open(AccountReplyOf({NodeRecord("日本", "jp1", "10.0.0.1")})));
  EXPECT_EQ(shown, "msg_no_version");
  // Past the 100 ms delay no pane has loaded anything but about:blank.
  drv.AdvanceTime(200);
  auto* mini = dynamic_cast<ui::WebBrowser*>(Find("miniUserCenter"));
  for (const std::string& url : drv.Navigations(*mini)) EXPECT_EQ(url, "about:blank");
  // The list is there all the same.
  EXPECT_EQ(dynamic_cast<ui::List*>(Find("serverlist"))->GetCount(), 1);
}

TEST_F(FrameTest, ExitAsksAndQuitsOrWaitsForTheDisconnect) {
  ASSERT_TRUE(Open(AccountReplyOf({NodeRecord("日本", "jp1", "10.0.0.1")})));
  std::string asked;
  // Queues a click on the named PopBox button and records the box text; button is captured by
  // value because the queued lambda runs after answer has returned.
  auto answer = [&](const char* button) {
    Later([&, button] {
      if (ui::WindowWnd* box = drv.FindWindowByClass("PopBox")) {
        asked = drv.Find(*box, "text")->GetText();
        drv.Click(*box, button);
      }
    });
  };
  // Cancel keeps everything.
  answer("cancel");
  // The close button asks msg_sure_exit; cancel quits nothing and keeps the tray icon.
  ASSERT_TRUE(drv.Click(*frame, "closebtn"));
  EXPECT_EQ(asked, "msg_sure_exit");
  EXPECT_EQ(quits, 0);
  EXPECT_TRUE(drv.Tray(*frame).exists);

  // Connected: OK disconnects, then waits in 1500 ms steps.
  conn->connected = true;
  ASSERT_TRUE(drv.TrayMenuChoose(*frame, kTrayExit));
  // Queued after the menu choice so it answers the box that appears during Pump; while connected
  // the question is msg_node_linked.
  answer("ok");
  drv.Pump();
  EXPECT_EQ(asked, "msg_node_linked");
  EXPECT_TRUE(conn->exitBegun);
  // After OK, the exit begins on the connection side, the connect button is disabled, and a wait
  // timer starts.
  EXPECT_FALSE(Find("btn_connect")->IsEnabled());
  ASSERT_TRUE(drv.HasTimer(*frame, TIMER_EXIT_WAIT));
  // 3000 ms covers two 1500 ms ticks while still connected, so nothing quits; once disconnected
  // the next tick quits, stops the timer and removes the tray icon.
  drv.AdvanceTime(3000);
  EXPECT_EQ(quits, 0);
  EXPECT_TRUE(drv.Tray(*frame).exists);
  conn->connected = false;
  drv.AdvanceTime(1500);
  EXPECT_EQ(quits, 1);
  EXPECT_FALSE(drv.HasTimer(*frame, TIMER_EXIT_WAIT));
  EXPECT_FALSE(drv.Tray(*frame).exists);
}

TEST_F(FrameTest, ExitWhileIdleQuitsAtOnce) {
  ASSERT_TRUE(Open(AccountReplyOf({})));
  // The OK click is queued because the close message waits on the box; the quit has happened by
  // the time SendMessage returns.
  Later([&] { ClickIn("PopBox", "ok"); });
  frame->SendMessage(ui::UIMSG_CLOSE);
  EXPECT_EQ(quits, 1);
  EXPECT_FALSE(drv.Tray(*frame).exists);
  // Automatic steps stop all the same; nothing to wait for.
  EXPECT_TRUE(conn->exitBegun);
  EXPECT_FALSE(drv.HasTimer(*frame, TIMER_EXIT_WAIT));
}

TEST_F(FrameTest, MinimiseWhileConnectedLeavesOnlyTheTray) {
  // The minimise button, and a minimise the desktop asks for (the window
  // manager's own button, a taskbar click): the same rules.
  const std::pair<const char*, std::function<void()>> ways[] = {
      {"minbtn", [&] { ASSERT_TRUE(drv.Click(*frame, "minbtn")); }},
      {"system command", [&] { frame->SendMessage(ui::UIMSG_SYSCOMMAND, ui::UISC_MINIMIZE); }},
  };
  // true opens the frame with the shaped background window attached.
  ASSERT_TRUE(Open(AccountReplyOf({NodeRecord("日本", "jp1", "10.0.0.1")}), true));
  ASSERT_TRUE(frame->Shaped());
  ui::WindowWnd* background = frame->Shaped()->BackgroundWindow();
  ASSERT_TRUE(background);
  EXPECT_EQ(frame->Shaped()->AttachedWindow(), frame);
  // The background image is loaded from the skin folder under the executable's directory.
  EXPECT_EQ(frame->Shaped()->BackgroundImagePath(), ExeDir() + "skin/default/bg.dll");
  for (const auto& [way, minimise] : ways) {
    SCOPED_TRACE(way);
    // While connected both ways of minimising hide the frame and the background, leaving only the
    // tray, whose double click shows both again.
    conn->connected = true;
    minimise();
    drv.Pump();
    EXPECT_FALSE(frame->IsVisible());
    EXPECT_FALSE(background->IsVisible());
    ASSERT_TRUE(drv.TrayEvent(*frame, ui::UIMSG_LBUTTONDBLCLK));
    drv.Pump();
    EXPECT_TRUE(frame->IsVisible());
    EXPECT_TRUE(background->IsVisible());
    // Not connected: the background minimises and takes the window along.
    conn->connected = false;
    minimise();
    drv.Pump();
    EXPECT_TRUE(background->IsIconic());
    // Restored so the next way starts from a shown window.
    background->ShowWindowCmd(ui::UISW_RESTORE);
    drv.Pump();
  }
}

TEST_F(FrameTest, ChoosersOpenAtTheirButtons) {
  ASSERT_TRUE(Open(AccountReplyOf({NodeRecord("日本", "jp1", "10.0.0.1")})));
  ASSERT_TRUE(drv.Click(*frame, "btnProtocol"));
  drv.Pump();
  EXPECT_TRUE(drv.FindWindowByClass("MenuWnd"));
  ASSERT_TRUE(drv.FindWindowByClass("MenuWnd"));
  // The protocol menu is destroyed first so the route chooser opens on its own.
  drv.FindWindowByClass("MenuWnd")->Destroy();
  drv.Pump();
  ASSERT_TRUE(drv.Click(*frame, "btnRoute"));
  drv.Pump();
  EXPECT_TRUE(drv.FindWindowByClass("RouteWnd"));
}

TEST_F(FrameTest, CustomPanelsBuildTheirLayoutOrStayEmpty) {
  CDialogBuilderCallbackEx callback;
  // Only the exact names "zavor" and "video" make panels; "Zavor" and other names give nullptr.
  std::unique_ptr<ui::Control> zavor(callback.CreateControl("zavor"));
  std::unique_ptr<ui::Control> video(callback.CreateControl("video"));
  EXPECT_STREQ(zavor->GetClass(), "ZavorWndUI");
  EXPECT_STREQ(video->GetClass(), "VideoWndUI");
  EXPECT_EQ(callback.CreateControl("Zavor"), nullptr);
  EXPECT_EQ(callback.CreateControl("other"), nullptr);

  ASSERT_TRUE(Open(AccountReplyOf({})));
  auto* zavorInFrame = dynamic_cast<CLayoutPanelUI*>(Find("zavor"));
  auto* videoInFrame = dynamic_cast<CLayoutPanelUI*>(Find("video"));
  ASSERT_TRUE(zavorInFrame && videoInFrame);
  // Inside the frame both panels have built their layouts and hold children.
  EXPECT_TRUE(zavorInFrame->Built());
  EXPECT_GT(zavorInFrame->GetCount(), 0);
  EXPECT_TRUE(videoInFrame->Built());
  EXPECT_GT(videoInFrame->GetCount(), 0);

  // A panel whose layout cannot be built stays an empty container.
  auto* missing = new CLayoutPanelUI("no_such_panel.xml");
  auto* broken = new CLayoutPanelUI("<Window><VerticalLayout></Window>");
  auto* box = dynamic_cast<ui::Container*>(Find("conn"));
  ASSERT_TRUE(box->Add(missing));
  ASSERT_TRUE(box->Add(broken));
  // A missing layout file or malformed layout text leaves the added panel unbuilt with no
  // children.
  EXPECT_FALSE(missing->Built());
  EXPECT_EQ(missing->GetCount(), 0);
  EXPECT_FALSE(broken->Built());
  EXPECT_EQ(broken->GetCount(), 0);
}

TEST_F(FrameTest, LanguageChangeRelabelsEverything) {
  std::string table = "[String]\r\nshowmain=Hauptfenster\r\nmain_title=Volan DE\r\n"
                      "allopt=Alle\r\nbtn_connect=Verbinden\r\nstr_disconnected_btn=Trennen\r\n"
                      "server_header=Server\r\nbtnProtocol_tip=Protokoll\r\nline_lab=Linien\r\n";
  // The language file is UTF-16LE with the FF FE mark; each character gains a zero high byte,
  // which is correct here only because the table is plain ASCII.
  std::string bytes = "\xFF\xFE";
  for (char c : table) {
    bytes.push_back(c);
    bytes.push_back('\0');
  }
  ASSERT_TRUE(platform::WriteFileBytes(LanguageDir() + "deu.lng", bytes));
  ASSERT_TRUE(Open(AccountReplyOf({NodeRecord("日本", "jp1", "10.0.0.1")})));
  // Reset so the check below counts the single status refresh from ApplyLanguage.
  conn->statusShown = 0;
  frame->ApplyLanguage("deu");
  EXPECT_EQ(drv.Tray(*frame).menu.front().second, "Hauptfenster");
  EXPECT_EQ(TextOf("main_title"), "Volan DE");
  EXPECT_EQ(TextOf("allopt"), "Alle");
  // The line_lab key labels the control named "line".
  EXPECT_EQ(TextOf("line"), "Linien");
  EXPECT_EQ(TextOf("server_header"), "Server");
  EXPECT_EQ(TextOf("btn_connect"), "Verbinden");
  EXPECT_EQ(Find("btnProtocol")->GetToolTip(), "Protokoll");
  EXPECT_EQ(conn->statusShown, 1);
  // While connected the connect button takes the str_disconnected_btn text.
  conn->connected = true;
  frame->ApplyLanguage("deu");
  EXPECT_EQ(TextOf("btn_connect"), "Trennen");
}

TEST_F(FrameTest, EventsAndChoicesReachTheConnectionSide) {
  ASSERT_TRUE(Open(AccountReplyOf({NodeRecord("日本", "jp1", "10.0.0.1")})));
  // The connect click, a posted WM_VPN_EVENT once pumped, both choosers' notifications with their
  // text, and the expiry flag each reach the connection side.
  ASSERT_TRUE(drv.Click(*frame, "btn_connect"));
  EXPECT_EQ(conn->connectClicks, 1);
  ASSERT_TRUE(frame->PostMessage(WM_VPN_EVENT));
  drv.Pump();
  EXPECT_EQ(conn->vpnEvents, 1);
  frame->Manager().SendNotify(Find("btnProtocol"), "L2TP");
  frame->Manager().SendNotify(Find("btnRoute"), "route_global");
  EXPECT_EQ(conn->notifications, (std::vector<std::string>{"L2TP", "route_global"}));
  frame->SetExpiryReminderFlag(true);
  EXPECT_TRUE(conn->expiryFlag);
}

TEST_F(FrameTest, CaptionDragsExceptOnControlsThatTakeClicks) {
  ASSERT_TRUE(Open(AccountReplyOf({})));
  const ui::Rect logo = Find("logo_url")->GetPos();
  // Points 5 px inside each control: the logo and list take clicks, while the title area reports
  // caption so the window can be dragged by it.
  EXPECT_EQ(drv.HitTest(*frame, {logo.left + 5, logo.top + 5}), ui::UIHT_CLIENT);
  const ui::Rect title = Find("main_title")->GetPos();
  EXPECT_EQ(drv.HitTest(*frame, {title.left + 5, title.top + 5}), ui::UIHT_CAPTION);
  const ui::Rect list = Find("serverlist")->GetPos();
  EXPECT_EQ(drv.HitTest(*frame, {list.left + 5, list.top + 5}), ui::UIHT_CLIENT);
}

}  // namespace

namespace {

TEST(WebAddress, OnlyHttpAndHttpsPagesGoToTheSystemsOpener) {
  const struct {
    const char* url;
    bool ok;
  } cases[] = {
      {"http://volanacc.example/", true}, {"HTTPS://pay.example/p?x=1&p=abc", true},
      {"http://", false},                 {"http:///etc/passwd", false},
      {"file:///etc/passwd", false},      {"javascript:alert(1)", false},
      {"ftp://host/x", false},            {"http://host/a b", false},
      {"http://host/\n", false},          {"C:\\Windows\\notepad.exe", false},
      {"", false},                        {"inline:pay", false},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::IsWebAddress(c.url), c.ok) << c.url;
}

}  // namespace
