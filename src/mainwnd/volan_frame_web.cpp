// The main window's web panes and the pages it opens in the system's
// browser, and the drop-down windows it opens at its buttons.
#include "account/endpoints.h"
#include "account/sign_in_request.h"
#include "mainwnd/volan_frame.h"
#include "platform/fs.h"
#include "platform/web_page.h"
#include "shell/language.h"
#include "shell/log.h"
#include "shell/paths.h"
#include "ui/controls/button.h"
#include "ui/core/container.h"
#include "windows/control_names.h"
#include "windows/menu_wnd.h"
#include "windows/pop_box.h"

// layouts: main.xml

namespace {

constexpr char kAbsent[] = "notfound";
constexpr size_t kUrlBufferChars = 2048;
constexpr unsigned kBlankStepMs = 100;

}  // namespace

void CVolanFrame::LoadPageUrls() {
  const std::string file = ConfigDir() + "version.ini";
  if (!platform::PathExists(file)) {
    ShowPopBox(this, "ok", GetLangText("msg_no_version"));
    return;
  }
  LoadUrlInto(file, "myURL", kAbsent, kUrlBufferChars, MyUrl);
  LoadUrlInto(file, "payURL", kAbsent, kUrlBufferChars, PayUrl);
  LoadUrlInto(file, "creditURL", kAbsent, kUrlBufferChars, CreditUrl);
  LoadUrlInto(file, "navURL", kAbsent, kUrlBufferChars, NavUrl);
  LoadUrlInto(file, "helpURL", kAbsent, kUrlBufferChars, HelpUrl);
}

std::string CVolanFrame::PageToken() const { return AccountToken().value_or(std::string()); }

// A pane first shows a blank page, then (a moment later, from a timer, so
// the window keeps answering) the page asked for. Without a URL the pane
// stays blank.
void CVolanFrame::NavigatePane(int pane, const std::string& url) {
  ui::WebBrowser* browser = panes_[static_cast<size_t>(pane)];
  if (!browser) return;
  browser->NavigateUrl("about:blank");
  pendingUrl_[static_cast<size_t>(pane)] = url;
  KillTimer(TIMER_PAGE_FIRST + pane);
  if (!url.empty()) SetTimer(TIMER_PAGE_FIRST + pane, kBlankStepMs);
}

void CVolanFrame::OnPageTimer(int pane) {
  KillTimer(TIMER_PAGE_FIRST + pane);
  std::string url = std::move(pendingUrl_[static_cast<size_t>(pane)]);
  pendingUrl_[static_cast<size_t>(pane)].clear();
  if (ui::WebBrowser* browser = panes_[static_cast<size_t>(pane)]; browser && !url.empty())
    browser->NavigateUrl(url);
}

void CVolanFrame::ShowPayPage() {
  if (auto* tabs = m_pm.FindControlAs<ui::TabLayout>("switch")) tabs->SelectItem(1);
  NavigatePane(kPanePay, PayUrl.empty() ? std::string() : PayUrl + "&p=" + PageToken());
}

void CVolanFrame::ShowCreditPage() {
  if (auto* tabs = m_pm.FindControlAs<ui::TabLayout>("switch")) tabs->SelectItem(2);
  NavigatePane(kPaneCredit, CreditUrl.empty() ? std::string() : CreditUrl + "&p=" + PageToken());
}

void CVolanFrame::ShowNavPage() {
  if (auto* tabs = m_pm.FindControlAs<ui::TabLayout>("switch")) tabs->SelectItem(3);
  NavigatePane(kPaneNav, NavUrl);
}

bool CVolanFrame::NewWindow(ui::WebBrowser*, const std::string& url) {
  if (url == "inline:pay") {
    if (auto* opt = m_pm.FindControlAs<ui::Option>("optPay")) opt->Selected(true, false);
    ShowPayPage();
  } else if (url == "inline:credit") {
    if (auto* opt = m_pm.FindControlAs<ui::Option>("optCredit")) opt->Selected(true, false);
    ShowCreditPage();
  } else {
    OpenUrl(url);
  }
  return true;  // never a window of the engine's own
}

void CVolanFrame::OpenUrl(const std::string& url) {
  if (url.empty()) return;
  // Pages and the version file are outside input: only web addresses go
  // to the system's opener, never a file or a program.
  if (!platform::IsWebAddress(url)) {
    WriteLog("不打开非网页地址 " + url);
    return;
  }
  if (hooks_.openUrl)
    hooks_.openUrl(url);
  else
    platform::OpenWebPage(url);
}

void CVolanFrame::OpenMenu(ui::NotifyMsg& msg) {
  auto* menu = new CMenuWnd();
  menu->AttachToOwner(msg.sender);
  if (!menu->IsWindow()) {
    delete menu;
    return;
  }
  const ui::Point at = ClientToScreen(msg.mouse);
  menu->ShowAt(at.x, at.y);
}
