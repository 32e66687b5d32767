/*
 * Runs the settings dialog over the owner's window. Its scrollable "area" holds four sections:
 * general, proxy, DNS and tools. The four tab options scroll to a section, and a 100 ms timer
 * keeps the selected tab in step with the scroll position. Most options are stored in the
 * SettingStore as soon as they are clicked, and proxy modes 0 and 1 are written into the OpenVPN
 * template at once. The language, a manual proxy and the IPsec choice wait for OK in ApplyOk.
 * Adapter removal runs on a detached worker that reports back through the shared StatusSink.
 */
#include "windows/setting_wnd.h"

#include <mutex>
#include <thread>

#include "platform/ini.h"
#include "platform/system_tools.h"
#include "routing/ipsec_policy.h"
#include "routing/route_table.h"
#include "settings/setting_store.h"
#include "shell/environment.h"
#include "shell/language.h"
#include "shell/paths.h"
#include "ui/controls/button.h"
#include "ui/controls/label.h"
#include "ui/core/container.h"
#include "windows/control_names.h"
#include "windows/pop_box.h"
#include "windows/setting_proxy.h"
#include "windows/window_rules.h"

namespace {

// Set on the "area" control when the window is created and killed in Finish.
constexpr unsigned kScrollSyncTimer = 1;
// Vertical positions of the four sections in "area".
constexpr int kProxyTop = 170, kDnsTop = 345, kToolsTop = 585;

// What the adapter worker may report, by index (the status message's wParam).
const char* const kWorkerStatus[] = {"str_tap_uninstalling", "str_tap_uninstall",
                                     "str_tap_uninstallok", "str_tap_uninstallfailed"};

// Config file whose "Setting" section receives the language choice.
std::string ConfigFile() { return ConfigDir() + "config.ini"; }

}  // namespace

void SettingFrameOwner::StartRelogin(RefreshRequest request) {
  // Detached, so the dialog continues at once. The request is moved into the thread, and the owner
  // is not used there.
  std::thread([request = std::move(request)] { Relogin(request); }).detach();
}

// The adapter worker's way to the window: the window pointer, cleared under
// the lock when the window goes, so a late report is dropped.
struct CSettingFrame::StatusSink {
  std::mutex m;
  ui::WindowWnd* wnd = nullptr;
  // The post happens under the same lock that the destructor and UIMSG_DESTROY take, so the
  // pointer cannot be cleared between the check and the post. Posting rather than sending keeps
  // the worker from waiting on the UI thread.
  void Report(int index) {
    std::lock_guard<std::mutex> lock(m);
    if (wnd) wnd->PostMessage(kStatusMessage, static_cast<ui::MsgParamW>(index), 0);
  }
};

CSettingFrame::CSettingFrame(SettingFrameOwner& owner, SettingStore& store)
    : CDialogFrame("setting.xml", 1),
      owner_(owner),
      store_(store),
      pendingLanguage_(CurrentLanguage()),
      sink_(std::make_shared<StatusSink>()) {
  // The sink is shared with any adapter worker, which may outlive the window; when the window
  // goes, only the pointer inside the sink is cleared.
  sink_->wnd = this;
}

CSettingFrame::~CSettingFrame() {
  // Also covers a frame whose window was never created, which Run deletes directly.
  std::lock_guard<std::mutex> lock(sink_->m);
  sink_->wnd = nullptr;
}

int CSettingFrame::Run(SettingFrameOwner& owner, SettingStore& store) {
  auto* frame = new CSettingFrame(owner, store);
  // When no window could be made, the frame is deleted here. Otherwise ShowModal returns the
  // result passed to Close.
  if (!windows::CreateDialogOver(*frame, owner.SettingParent())) {
    delete frame;
    return -1;
  }
  frame->ShowWindow(true, true);
  return frame->ShowModal();
}

ui::MsgResult CSettingFrame::HandleMessage(uint32_t msg, ui::MsgParamW w, ui::MsgParamL l) {
  switch (msg) {
    case ui::UIMSG_CREATE: {
      // The base handling runs first; the scroll timer is then set on "area" to tick every 100 ms.
      const ui::MsgResult r = CDialogFrame::HandleMessage(msg, w, l);
      if (ui::Control* area = m_pm.FindControl("area")) m_pm.SetTimer(area, kScrollSyncTimer, 100);
      return r;
    }
    case ui::UIMSG_KEYDOWN:
      if (w == ui::UIVK_ESCAPE) {
        Finish();
        return 0;
      }
      break;
    case ui::UIMSG_DESTROY: {
      std::lock_guard<std::mutex> lock(sink_->m);
      sink_->wnd = nullptr;
      break;
    }
    case kStatusMessage:
      // The index comes from a worker; anything outside kWorkerStatus is dropped.
      if (w < std::size(kWorkerStatus)) ShowStatus(kWorkerStatus[w]);
      return 0;
    default:
      break;
  }
  return CDialogFrame::HandleMessage(msg, w, l);
}

void CSettingFrame::Notify(ui::NotifyMsg& msg) {
  if (msg.type == "windowinit") {
    Init();
  } else if (msg.type == "timer" && IsControl(msg, "area")) {
    OnTimer();
  } else if (msg.type == "click" && msg.sender) {
    OnClick(msg.sender->GetName());
  }
}

void CSettingFrame::SetCheck(const char* name, bool on) {
  // A missing control, or one that is not an option, is ignored here, and Checked reports it as
  // off.
  if (auto* o = dynamic_cast<ui::Option*>(m_pm.FindControl(name))) o->Selected(on, false);
}

bool CSettingFrame::Checked(const char* name) {
  auto* o = dynamic_cast<ui::Option*>(m_pm.FindControl(name));
  return o && o->IsSelected();
}

void CSettingFrame::Init() {
  // Kept so ApplyOk can tell whether the IPsec choice changed and a restart should be offered.
  ipsecAllowedAtOpen_ = IsIpSecAllowed();
  IpsecAllowed = ipsecAllowedAtOpen_;
  SetCheck("remepwdopt", store_.RememberPw());
  SetCheck("autoopt", store_.AutoLogin());
  SetCheck("l2tpopt", IpsecAllowed);
  SelectLanguage(CurrentLanguage());
  ApplySettingsLanguage(CurrentLanguage());
  if (store_.Autorun()) SetCheck("autorunopt", true);
  if (store_.Reconn()) SetCheck("reconnopt", true);
  if (store_.Hide()) SetCheck("hideopt", true);

  const ProxyInEffect& proxy = ProxyState();
  // Starts at the mode in effect; ApplyOk compares the two to see whether manual mode was newly
  // chosen.
  chosenProxyMode_ = proxy.mode;
  const bool manual = proxy.mode == 2;
  SetCheck(proxy.mode == 1 ? "autosetting" : manual ? "setting" : "noproxy", true);
  for (const char* name : ControlNames{"server_edit", "port_edit"}) {
    if (ui::Control* c = m_pm.FindControl(name)) c->SetEnabled(manual);
  }
  // In manual mode the last server and port are shown again, and OK is enabled.
  if (manual) {
    if (ui::Control* ok = m_pm.FindControl("ok")) ok->SetEnabled(true);
    if (ui::Control* c = m_pm.FindControl("server_edit")) c->SetText(proxy.server);
    if (ui::Control* c = m_pm.FindControl("port_edit")) c->SetText(proxy.port);
  }
  // Both DNS controls stay disabled whatever the store holds.
  for (const char* name : ControlNames{"optUserDnsSetting", "optUserDnsSetting_box"}) {
    if (ui::Control* c = m_pm.FindControl(name)) c->SetEnabled(false);
  }

  // One row per configured DNS server. The entry is set as name and text in
  // code, never spliced into attribute text, so no entry can add attributes.
  if (auto* list = dynamic_cast<ui::Container*>(m_pm.FindControl("layoutDefaultDns"))) {
    list->RemoveAll();
    for (const std::string& entry : store_.DnsServerList()) {
      auto* row = new ui::Label();
      row->ApplyAttributeList(
          R"(height="20" width="130" align="left" textpadding="5,5,5,0" textcolor="#FF666666")");
      row->SetName(entry);
      row->SetText(entry);
      list->Add(row);
    }
  }
}

void CSettingFrame::ApplySettingsLanguage(const std::string& code) {
  // Loads the language first, so every GetLangText below returns texts in that language.
  LoadLanguage(code);
  for (const char* name :
       ControlNames{"advanced_title", "normal_opt", "tools_opt", "proxy_opt", "dns_opt", "language",
                    "remepwdlabel", "autolabel", "autorunalbel", "reconnlabel", "l2tplabel",
                    "hidelabel", "hostsbtn", "cleardnsbtn", "optUserDnsSetting",
                    "uninstall_openvpn_btn", "recove_route_btn", "noproxy_lab", "autosetting_lab",
                    "setting_lab", "server", "port", "ok", "reset", "tools_title", "proxy_title",
                    "setting_title"}) {
    if (ui::Control* c = m_pm.FindControl(name)) c->SetText(GetLangText(name));
  }
}

void CSettingFrame::OnTimer() {
  auto* area = dynamic_cast<ui::Container*>(m_pm.FindControl("area"));
  if (!area) return;
  // For example, y = 200 selects proxy_opt and y = 400 selects dns_opt; from kToolsTop on, nothing
  // changes. While tools_opt is selected, a position in the DNS range keeps it selected. A tab is
  // set only when it is not already selected, so it is not reselected on every tick.
  const int y = area->GetScrollPos().cy;
  if (y < kProxyTop) {
    if (!Checked("normal_opt")) SetCheck("normal_opt", true);
  } else if (y < kDnsTop) {
    if (!Checked("proxy_opt")) SetCheck("proxy_opt", true);
  } else if (y < kToolsTop) {
    if (!Checked("dns_opt") && !Checked("tools_opt")) SetCheck("dns_opt", true);
  }
}

void CSettingFrame::ScrollTo(int y) {
  if (auto* area = dynamic_cast<ui::Container*>(m_pm.FindControl("area"))) area->SetScrollPos({0, y});
}

void CSettingFrame::SelectLanguage(const std::string& code) {
  // Any code other than "chs" or "cht" selects English.
  SetCheck(code == "chs" ? "chsopt" : code == "cht" ? "chtopt" : "engopt", true);
}

void CSettingFrame::ChooseProxyMode(int mode) {
  SetCheck(mode == 0 ? "noproxy" : mode == 1 ? "autosetting" : "setting", true);
  for (const char* name : ControlNames{"server_edit", "port_edit"}) {
    if (ui::Control* c = m_pm.FindControl(name)) c->SetEnabled(mode == 2);
  }
  // Modes 0 and 1 take effect at once. Mode 2 waits for OK, where the typed server and port are
  // checked first.
  if (mode != 2) ApplyProxyToTemplate(mode);
  chosenProxyMode_ = mode;
}

void CSettingFrame::ApplyProxyToTemplate(int mode) {
  ProxyInEffect& state = ProxyState();
  // The mode is recorded even when the template could not be written.
  state.mode = mode;
  std::optional<ProxyEndpoint> proxy;
  if (mode == 1) {
    // A browser list with no usable HTTP proxy leaves the line out.
    proxy = ProxyFromBrowserList(ProxyString());
    state.server = proxy ? proxy->host : "";
    state.port = proxy ? proxy->port : "";
  } else if (mode == 2) {
    // Stored as typed. The host written to the template loses an IPv6 address's brackets, and a
    // host that fails the check writes no proxy line.
    state.server = m_pm.FindControl("server_edit")->GetText();
    state.port = m_pm.FindControl("port_edit")->GetText();
    if (auto host = ProxyHostForTemplate(state.server)) proxy = ProxyEndpoint{*host, state.port};
  }
  // With no endpoint a null pointer is passed, which removes the proxy line from the template.
  switch (WriteTemplateProxy(OpenVpnDir() + "template.ovpn", proxy ? &*proxy : nullptr)) {
    case TemplateResult::Ok:
      break;
    case TemplateResult::Missing:
      ShowPopBox(this, "ok", "openvpn配置文件缺失,请联系客服人员");
      break;
    case TemplateResult::CannotOpen:
    case TemplateResult::CannotWrite:
      ShowPopBox(this, "ok", "文件打开失败");
      break;
    case TemplateResult::Incomplete:
      ShowPopBox(this, "ok", "配置文件不完整，请联系客服人员");
      break;
  }
}

void CSettingFrame::SetAutorun(bool on) {
  // Failures are shown in boxes that have no parent.
  switch (platform::CurrentSystemTools().SetAutorun(on)) {
    case platform::AutorunResult::Ok:
      break;
    case platform::AutorunResult::OpenFailed:
      ShowPopBox(nullptr, "ok", "打开注册表项失败");
      break;
    case platform::AutorunResult::WriteFailed:
      ShowPopBox(nullptr, "ok", "写注册表失败");
      break;
    case platform::AutorunResult::DeleteFailed:
      ShowPopBox(nullptr, "ok", "删除注册表失败");
      break;
  }
}

void CSettingFrame::OnClick(const std::string& name) {
  // Options change their own state after this handler: "new" below is the
  // opposite of what they show now. Companion labels toggle from code.
  if (name == "normal_opt") return ScrollTo(0);
  if (name == "proxy_opt") return ScrollTo(kProxyTop);
  if (name == "dns_opt") return ScrollTo(kDnsTop);
  if (name == "tools_opt") return ScrollTo(kToolsTop);

  if (name == "remepwdopt") {
    // Checked here means remember-password is being turned off, and auto-login is then turned off
    // with it. Auto-login is never left on without remembering the password.
    if (Checked("remepwdopt") && Checked("autoopt")) {
      SetCheck("autoopt", false);
      store_.SetAutoLogin(false);
    }
    store_.SetRememberPw(!store_.RememberPw());
  } else if (name == "remepwdlabel") {
    const bool on = !Checked("remepwdopt");
    SetCheck("remepwdopt", on);
    store_.SetRememberPw(on);
    if (!on) {
      SetCheck("autoopt", false);
      store_.SetAutoLogin(false);
    }
  } else if (name == "autoopt") {
    const bool on = !Checked("autoopt");
    if (on) {
      SetCheck("remepwdopt", true);
      store_.SetRememberPw(true);
    }
    store_.SetAutoLogin(on);
  } else if (name == "autolabel") {
    const bool on = !Checked("autoopt");
    SetCheck("autoopt", on);
    if (on) {
      SetCheck("remepwdopt", true);
      store_.SetRememberPw(true);
    }
    store_.SetAutoLogin(on);
  } else if (name == "reconnopt" || name == "reconnlabel") {
    const bool on = !Checked("reconnopt");
    if (name == "reconnlabel") SetCheck("reconnopt", on);
    store_.SetReconn(on);
  } else if (name == "hideopt" || name == "hidelabel") {
    const bool on = !Checked("hideopt");
    if (name == "hidelabel") SetCheck("hideopt", on);
    store_.SetHide(on);
  } else if (name == "l2tpopt" || name == "l2tplabel") {
    const bool on = !Checked("l2tpopt");
    if (name == "l2tplabel") SetCheck("l2tpopt", on);
    // Only recorded here; ApplyOk writes it and offers a restart.
    IpsecAllowed = on;
  } else if (name == "autorunopt" || name == "autorunalbel") {
    const bool on = !Checked("autorunopt");
    if (name == "autorunalbel") SetCheck("autorunopt", on);
    // The store is updated first, then the system autorun entry. If changing the entry fails, a
    // box is shown but the stored value stays.
    store_.SetAutorun(on);
    SetAutorun(on);
  } else if (IsOneOf(name, {"chsopt", "chslabel"})) {
    SetCheck("chsopt", true);
    // Only remembered here; ApplyOk applies a changed language.
    pendingLanguage_ = "chs";
  } else if (IsOneOf(name, {"chtopt", "chtlabel"})) {
    SetCheck("chtopt", true);
    pendingLanguage_ = "cht";
  } else if (IsOneOf(name, {"engopt", "englabel"})) {
    SetCheck("engopt", true);
    pendingLanguage_ = "eng";
  } else if (IsOneOf(name, {"noproxy", "noproxy_lab"})) {
    ChooseProxyMode(0);
  } else if (IsOneOf(name, {"autosetting", "autosetting_lab"})) {
    ChooseProxyMode(1);
  } else if (IsOneOf(name, {"setting", "setting_lab"})) {
    ChooseProxyMode(2);
  } else if (name == "optUserDnsSetting") {
    store_.SetUseDns(store_.UseDns() == "true" ? "false" : "true");
  } else if (name == "hostsbtn") {
    platform::CurrentSystemTools().OpenHostsFile();
  } else if (name == "cleardnsbtn") {
    FlushDns();
  } else if (name == "uninstall_openvpn_btn") {
    RemoveAdapters();
  } else if (name == "recove_route_btn") {
    ShowStatus(DeleteRoute() ? "str_route_recove_ok" : "str_route_recove_fail");
  } else if (name == "ok") {
    // The dialog stays open when ApplyOk rejects the manual proxy.
    if (ApplyOk()) Finish();
  } else if (name == "reset") {
    Reset();
  } else if (name == "closebtn") {
    Finish();
  }
}

void CSettingFrame::FlushDns() {
  const char* id = "msg_clear_dns_cache_ok";
  switch (platform::CurrentSystemTools().FlushDnsCache()) {
    // Started counts as success.
    case platform::DnsFlushResult::Started:
      break;
    case platform::DnsFlushResult::Failed:
      id = "msg_clear_dns_cache_failed";
      break;
    case platform::DnsFlushResult::Unavailable:
      id = "msg_clear_dns_cache_unavailable";
      break;
  }
  ShowPopBox(this, "ok", GetLangText(id));
}

void CSettingFrame::RemoveAdapters() {
  // The worker owns copies of what it needs and the sink's share.
  std::thread([sink = sink_, dir = OpenVpnDir()] {
    const platform::AdapterRemoval r =
        platform::CurrentSystemTools().RemoveTunnelAdapters(dir, [&] { sink->Report(0); });
    switch (r) {
      case platform::AdapterRemoval::NotStarted:
        break;
      case platform::AdapterRemoval::NoneRemoved:
        sink->Report(1);
        break;
      case platform::AdapterRemoval::Removed:
        sink->Report(2);
        break;
      case platform::AdapterRemoval::Failed:
        sink->Report(3);
        break;
    }
  }).detach();
}

void CSettingFrame::ShowStatus(const std::string& textId) {
  if (ui::Control* status = m_pm.FindControl("status")) {
    const std::string text = GetLangText(textId);
    // Falls back to the id itself when no text is found.
    status->SetText(text.empty() ? textId : text);
  }
}

bool CSettingFrame::ApplyOk() {
  if (pendingLanguage_ != CurrentLanguage()) {
    store_.SetLanguage(pendingLanguage_);
    (void)platform::IniWriteString(ConfigFile(), "Setting", "language", pendingLanguage_);
    ApplySettingsLanguage(pendingLanguage_);
    owner_.ApplyLanguage(pendingLanguage_);
    // A relogin is started only when a refresh request can be made.
    if (std::optional<RefreshRequest> request = MakeRefreshRequest()) {
      owner_.StartRelogin(std::move(*request));
    }
  }
  // Only a switch into manual mode is checked and written here; modes 0 and 1 were written when
  // clicked. For example, server "[::1]" with port "3128" writes "http-proxy ::1 3128", while port
  // "0" shows port_error and keeps the dialog open.
  if (chosenProxyMode_ != ProxyState().mode && chosenProxyMode_ == 2) {
    const std::string server = m_pm.FindControl("server_edit")->GetText();
    const std::string port = m_pm.FindControl("port_edit")->GetText();
    if (!ProxyHostForTemplate(server)) {
      ShowPopBox(this, "ok", GetLangText("adress_error"));
      return false;
    }
    if (!IsValidProxyPort(port)) {
      ShowPopBox(this, "ok", GetLangText("port_error"));
      return false;
    }
    ApplyProxyToTemplate(2);
  }
  if (IpsecAllowed != ipsecAllowedAtOpen_) {
    WriteProhibitIpSec();
    // Result 1 is the OK button of the "okcancel" box.
    if (ShowPopBox(this, "okcancel", GetLangText("l2tp-reboot")) == 1) {
      platform::CurrentSystemTools().RestartComputer();
    }
  }
  return true;
}

void CSettingFrame::Reset() {
  pendingLanguage_ = GetSystemLanguage();
  (void)platform::IniWriteString(ConfigFile(), "Setting", "language", pendingLanguage_);
  SelectLanguage(pendingLanguage_);
  store_.SetRememberPw(true);
  store_.SetAutoLogin(false);
  store_.SetHide(true);
  store_.SetReconn(true);
  IpsecAllowed = false;
  WriteProhibitIpSec();
  // Autorun is turned off, and the system entry touched, only when it is on.
  if (store_.Autorun()) {
    store_.SetAutorun(false);
    SetAutorun(false);
  }
  // The options are set from the store again, so they show the defaults just stored.
  SetCheck("remepwdopt", store_.RememberPw());
  SetCheck("autoopt", store_.AutoLogin());
  SetCheck("hideopt", store_.Hide());
  SetCheck("reconnopt", store_.Reconn());
  SetCheck("autorunopt", store_.Autorun());
  SetCheck("l2tpopt", IpsecAllowed);
  // Also writes the template without a proxy line.
  ChooseProxyMode(0);
}

void CSettingFrame::Finish() {
  // The scroll timer is stopped before the window closes.
  if (ui::Control* area = m_pm.FindControl("area")) m_pm.KillTimer(area, kScrollSyncTimer);
  Close(1);
}
