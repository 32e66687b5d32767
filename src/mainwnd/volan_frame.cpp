/*
 * Runs the main window after sign-in. Creation builds main.xml, caches named controls and web
 * panes, and registers nodesReady_ as the target for refreshed replies. The first "windowinit"
 * loads page addresses, the language and the account reply, then starts the notice check.
 * Notifications and messages are routed to the node list, the pages, the menus and the connection
 * side, which gets everything not handled here. Workers reach the window only through posted
 * messages. Teardown stops the notice check on destroy, then deletes the frame or, while that
 * worker still runs, ends only what other threads use.
 */
#include "mainwnd/volan_frame.h"

#include "mainwnd/custom_controls.h"
#include "shell/language.h"
#include "shell/log.h"
#include "ui/skin/skin_package.h"
#include "shell/paths.h"
#include "ui/controls/button.h"
#include "ui/controls/list.h"
#include "ui/core/container.h"
#include "ui/core/dialog_builder.h"
#include "windows/control_names.h"
#include "windows/window_rules.h"

// layouts: main.xml

namespace {

// Where the logo and the "Home" entry lead; a deployment setting.
constexpr char kDefaultSiteUrl[] = "http://www.volanacc.com/";

// Controls may be missing from the layout; a null control is skipped.
void SetTextOf(ui::Control* c, const std::string& text) {
  if (c) c->SetText(text);
}

}  // namespace

CVolanFrame::CVolanFrame(std::string accountReply, std::unique_ptr<platform::IcmpEchoer> echoer,
                         FrameHooks hooks)
    : hooks_(std::move(hooks)),
      nodesReady_([this] { return PostMessage(WM_NODES_READY); }) {
  SelectedNodeName = GetLangText("str_no");
  SiteUrl = kDefaultSiteUrl;
  if (hooks_.shapedWindow) {
    shaped_ = std::make_unique<CIrregularWindow>(0xFF00FF);
    // The layered window is created only when its class registered. OnCreate checks
    // BackgroundWindow before attaching it.
    if (shaped_->RegisterWindowClass()) shaped_->CreateLayeredWindow();
  }
  model_.SetAccountReply(std::move(accountReply));
  // A null echoer means the system's ICMP, so tests can pass their own.
  if (!echoer) echoer = platform::CreateIcmpEchoer();
  engine_ = std::make_unique<LatencyProbeEngine>(std::move(echoer), [this](const LatencyResult& r) {
    bool first = false;
    {
      std::lock_guard<std::mutex> lock(latencyMutex_);
      // Runs on probe workers. Only the result that finds the queue empty posts; later ones join
      // that batch until TakeLatencyResults empties it. For example, three results arriving before
      // the UI thread runs give one message.
      first = latencyQueue_.empty();
      latencyQueue_.push_back(r);
    }
    // One message per batch: the window takes everything queued at once.
    if (first) PostMessage(WM_LATENCY_READY);
  });
  // Made last, once the model holds the reply and the engine exists.
  connection_ = hooks_.makeConnection ? hooks_.makeConnection(*this) : MakeFrameConnection(*this);
}

CVolanFrame::~CVolanFrame() {
  // The notice check (stopped already with the window) and the probe
  // workers go first: they post to this window; then the connection side
  // leaves its connectors.
  notices_.reset();
  engine_.reset();
  SetNodesReadyTarget(nullptr);
  connection_.reset();
  shaped_.reset();
}

void CVolanFrame::OnFinalMessage() {
  // Stopped with the window: a worker in its pause ends at once; one whose
  // pop-up is up may need this thread, so the wait is short.
  if (!notices_ || notices_->WaitDone(200)) {
    delete this;
    return;
  }
  // The object stays because the notice worker may still use it. What reaches other threads or
  // windows ends now.
  engine_.reset();
  SetNodesReadyTarget(nullptr);
  connection_.reset();
  shaped_.reset();
}

uint32_t CVolanFrame::GetClassStyle() const { return ui::UICS_DBLCLKS; }

void CVolanFrame::SetExpiryReminderFlag(bool on) {
  if (connection_) connection_->SetExpiryReminderFlag(on);
}

void CVolanFrame::KeepNoticeCheck(std::unique_ptr<NoticeCheck> check) {
  // A check already kept is stopped before the new one replaces and destroys it.
  if (notices_) notices_->Stop();
  notices_ = std::move(check);
}

void CVolanFrame::OnCreate() {
  SetIcon(16);
  windows::StripCaption(*this);
  m_pm.Init(this);
  CDialogBuilderCallbackEx callback;
  ui::DialogBuilder builder(ui::CurrentSkin()->Loader());
  ui::Control* root = builder.Create("main.xml", &callback, &m_pm);
  // A failed build is only logged; the lookups below then store nulls.
  if (!root) WriteLog("main.xml: " + builder.GetError());
  m_pm.AttachDialog(root);
  m_pm.AddNotifier(this);

  if (shaped_ && shaped_->BackgroundWindow())
    shaped_->AttachWindow(this, ExeDir() + "skin/default/bg.dll");
  for (const char* name :
       ControlNames{"switch", "optZavor", "optPay", "optCredit", "optNav", "settingBtn", "menubtn",
                    "minbtn", "closebtn", "btn_connect", "btnProtocol", "btnRoute", "btn_ping",
                    "vpnstate", "curnode", "curtype", "curmode", "serverlist", "error_padding",
                    "error_layout", "err_lab", "miniUserCenter", "payweb", "creditweb", "navweb",
                    "conn", "main_title", "version", "line", "allopt", "freeopt", "americaopt",
                    "japopt", "hkopt", "Taiwanopt", "Koreaopt", "Chinaopt", "Europeopt"}) {
    // A name absent from the layout is stored as null, so Named returns null for it without
    // searching again.
    named_[name] = m_pm.FindControl(name);
  }
  list_ = m_pm.FindControlAs<ui::List>("serverlist");
  panes_ = {m_pm.FindControlAs<ui::WebBrowser>("miniUserCenter"),
            m_pm.FindControlAs<ui::WebBrowser>("payweb"),
            m_pm.FindControlAs<ui::WebBrowser>("creditweb"),
            m_pm.FindControlAs<ui::WebBrowser>("navweb")};
  // Only panes found in the layout get the event handler; panes_ may hold nulls.
  for (ui::WebBrowser* pane : panes_)
    if (pane) pane->SetWebBrowserEventHandler(this);
  // From here on, refreshed replies can reach this window; the destroy path sets the target back
  // to null.
  SetNodesReadyTarget(&nodesReady_);
  AddTrayIcon();
}

void CVolanFrame::OnWindowInit() {
  // The body runs once, even if "windowinit" arrives again.
  if (initialised_) return;
  initialised_ = true;
  LoadPageUrls();
  // The account pane gets an empty address when no MyUrl was loaded; otherwise the account token
  // is appended as "&p=".
  NavigatePane(kPaneAccount, MyUrl.empty() ? std::string() : MyUrl + "&p=" + PageToken());
  ApplyLanguage(CurrentLanguage());
  ParseAccountReply();
  // Sends the same "click" a user's click on the current area tab would, so the first area is
  // shown through OnClick and ShowArea.
  if (ui::Control* tab = Named(CurrentArea)) m_pm.SendNotify(tab, "click");
  // Started last, after the account reply has been read.
  if (hooks_.startNotices) hooks_.startNotices(*this);
}

void CVolanFrame::SetLabel(const char* name, const std::string& text) {
  SetTextOf(Named(name), text);
}

ui::Control* CVolanFrame::Named(std::string_view name) {
  auto it = named_.find(std::string(name));
  // Names outside the cache, such as "server_header", fall back to a full search.
  if (it != named_.end()) return it->second;
  return m_pm.FindControl(name);
}

void CVolanFrame::ApplyLanguage(const std::string& code) {
  LoadLanguage(code);
  RelabelTrayMenu();
  SetTextOf(m_pm.FindControl("main_title"), GetLangText("main_title"));
  SetTextOf(m_pm.FindControl("version"), GetLangText("version"));
  SetTextOf(m_pm.FindControl("line"), GetLangText("line_lab"));
  // Each of these shows the text whose id is its own name.
  for (const char* name : ControlNames{"allopt", "freeopt", "americaopt", "japopt", "hkopt",
                                       "Taiwanopt", "Europeopt", "Chinaopt", "Koreaopt",
                                       "server_header", "desc_header", "delay_header",
                                       "usagerate_header", "conntype_lab", "connmode_lab",
                                       "curnode_lab", "status_lab", "btn_ping"}) {
    SetTextOf(m_pm.FindControl(name), GetLangText(name));
  }
  // The page selectors take their texts the same way.
  for (const char* name : ControlNames{"optZavor", "optPay", "optCredit", "optNav"})
    SetTextOf(m_pm.FindControl(name), GetLangText(name));
  if (ui::Control* c = m_pm.FindControl("btnProtocol")) c->SetToolTip(GetLangText("btnProtocol_tip"));
  if (ui::Control* c = m_pm.FindControl("btnRoute")) c->SetToolTip(GetLangText("btnRoute_tip"));
  // The connect button's text follows the connection state, so a language change while connected
  // keeps the disconnect wording.
  const bool connected = connection_ && connection_->Connected();
  SetTextOf(Named("btn_connect"),
            GetLangText(connected ? "str_disconnected_btn" : "btn_connect"));
  // The "none" text is restored only when no row is selected and nothing is connected; otherwise
  // curnode keeps the node's name.
  if (SelectedRowIndex < 0 && ConnectedNodeName.empty()) {
    SelectedNodeName = GetLangText("str_no");
    SetTextOf(m_pm.FindControl("curnode"), SelectedNodeName);
  }
  // The connection side relabels its own controls in the new language.
  if (connection_) {
    connection_->ShowChoice();
    connection_->ShowStatusAgain();
  }
}

void CVolanFrame::Notify(ui::NotifyMsg& msg) {
  const std::string& type = msg.type;
  if (type == "windowinit") {
    OnWindowInit();
  } else if (type == "click") {
    OnClick(msg);
  } else if (type == "selectchanged") {
    auto* option = dynamic_cast<ui::Option*>(msg.sender);
    // Only a selected Option acts; other senders and unselected options are ignored.
    if (!option || !option->IsSelected()) return;
    if (IsControl(msg, "optZavor")) {
      if (auto* tabs = m_pm.FindControlAs<ui::TabLayout>("switch")) tabs->SelectItem(0);
    } else if (IsControl(msg, "optPay")) {
      ShowPayPage();
    } else if (IsControl(msg, "optCredit")) {
      ShowCreditPage();
    } else if (IsControl(msg, "optNav")) {
      ShowNavPage();
    }
  } else if (type == "itemselect") {
    if (msg.sender == list_) OnRowSelected();
  } else if (IsOneOf(type, {"menu_Setting", "menu_Home", "menu_Help", "menu_Navigater",
                            "menu_About"})) {
    OnMenuNotify(type);
  } else if (connection_ && !IsOneOf(type, {"setfocus", "killfocus", "itemclick", "textchanged",
                                             "return", "tab"})) {
    // Protocol and route choices, the reconnect timer.
    connection_->OnNotify(msg);
  }
}

void CVolanFrame::OnClick(ui::NotifyMsg& msg) {
  if (!msg.sender) return;
  const std::string& name = msg.sender->GetName();
  // Area tabs are recognised first, through AreaIndexOfTab.
  if (AreaIndexOfTab(name) >= 0) {
    ShowArea(name);
  } else if (IsControl(msg, "btnProtocol") || IsControl(msg, "btnRoute")) {
    OpenChooser(name, msg.sender);
  } else if (IsControl(msg, "settingBtn")) {
    OpenSettings();
  } else if (IsControl(msg, "logo_url")) {
    OpenUrl(SiteUrl);
  } else if (IsControl(msg, "closebtn")) {
    ConfirmExit();
  } else if (IsControl(msg, "minbtn")) {
    Minimise();
  } else if (IsControl(msg, "btn_connect")) {
    if (connection_) connection_->OnConnectClick();
  } else if (IsControl(msg, "btn_ping")) {
    PingAll();
  } else if (IsControl(msg, "menubtn")) {
    OpenMenu(msg);
  }
}

void CVolanFrame::OnMenuNotify(const std::string& type) {
  if (type == "menu_Setting") {
    OpenSettings();
  } else if (type == "menu_Home") {
    OpenUrl(SiteUrl);
  } else if (type == "menu_Help") {
    OpenUrl(HelpUrl);
  } else if (type == "menu_Navigater") {
    OpenUrl(NavUrl);
  } else if (type == "menu_About") {
    OpenAbout();
  }
}

ui::MsgResult CVolanFrame::HandleMessage(uint32_t msg, ui::MsgParamW w, ui::MsgParamL l) {
  ui::MsgResult result = 0;
  switch (msg) {
    case ui::UIMSG_CREATE:
      OnCreate();
      return 0;
    case ui::UIMSG_DESTROY:
      // The notice worker may send to this window: it stops here, without
      // waiting (its pop-up's calls may need this thread).
      if (notices_) notices_->Stop();
      // Refreshed replies are no longer delivered to a window that is going.
      SetNodesReadyTarget(nullptr);
      tray_.reset();
      // Quit is called only if the exit path has not already done so. The message then goes on to
      // the paint manager and the base handler.
      if (!quitting_) Quit();
      break;
    case ui::UIMSG_CLOSE:
      ConfirmExit();
      return 0;
    case ui::UIMSG_TIMER:
      if (w == TIMER_BALLOON_HIDE) {
        KillTimer(TIMER_BALLOON_HIDE);
        if (tray_) tray_->HideBalloon();
        return 0;
      }
      if (w == TIMER_EXIT_WAIT) {
        OnExitWaitTick();
        return 0;
      }
      // Page timers are TIMER_PAGE_FIRST plus the pane index, so with 4 panes, 1040..1043 map to
      // panes 0..3.
      if (w >= TIMER_PAGE_FIRST && w < TIMER_PAGE_FIRST + panes_.size()) {
        OnPageTimer(static_cast<int>(w - TIMER_PAGE_FIRST));
        return 0;
      }
      break;
    case ui::UIMSG_SYSCOMMAND:
      // The desktop's own minimise (window manager, taskbar) follows the
      // same rules as the minimise button.
      if ((w & 0xFFF0) == ui::UISC_MINIMIZE) {  // the low four bits are the system's
        Minimise();
        return 0;
      }
      break;
    case WM_TRAYICON:
      OnTrayMessage(w, l);
      return 0;
    case WM_NODES_READY:
      // Only a present reply replaces the account reply and rebuilds the list.
      if (std::optional<std::string> reply = nodesReady_.Take()) {
        model_.SetAccountReply(std::move(*reply));
        RefreshNodes();
      }
      return 0;
    case WM_VPN_EVENT:
      if (connection_) connection_->OnVpnEvent();
      return 0;
    case WM_SHOW_PAYPAGE:
      if (auto* opt = m_pm.FindControlAs<ui::Option>("optPay")) opt->Selected(true, false);
      ShowPayPage();
      return 0;
    case WM_LATENCY_READY:
      // Takes every result queued by the engine's callback since the last message.
      TakeLatencyResults();
      return 0;
    default:
      // Messages the dialog frame handling consumes end here. All others, and the cases that
      // break, go to the paint manager and then the window's base handler.
      if (windows::HandleDialogFrame(*this, m_pm, msg, w, l, result)) return result;
  }
  if (m_pm.MessageHandler(msg, w, l, result)) return result;
  return ui::WindowWnd::HandleMessage(msg, w, l);
}
