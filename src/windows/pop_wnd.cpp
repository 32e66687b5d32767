/*
 * Runs the notice pop-up. On creation it builds notify.xml, registers itself as the browser's
 * event handler and shows the title. At window init it loads about:blank, then loads the notice
 * address from a one-shot timer. Requests from the page for new windows go either to the payment
 * page or to the link opener. ShowNotice handles creation and the modal loop.
 */
#include "windows/pop_wnd.h"

#include "ui/core/control.h"
#include "windows/control_names.h"
#include "windows/window_rules.h"

std::function<bool(const std::string& url)>& NoticePageOpener() {
  // Allocated once and never freed, so no destructor runs for it at exit.
  static auto& opener = *new std::function<bool(const std::string&)>();
  return opener;
}

CPopWnd::CPopWnd(std::string title, std::string url)
    : title_(std::move(title)), url_(std::move(url)) {}

ui::MsgResult CPopWnd::HandleMessage(uint32_t msg, ui::MsgParamW w, ui::MsgParamL l) {
  ui::MsgResult result = 0;
  switch (msg) {
    case ui::UIMSG_CREATE:
      windows::StripCaption(*this);
      windows::BuildLayout(*this, m_pm, "notify.xml", this);
      web_ = m_pm.FindControlAs<ui::WebBrowser>("notifyweb");
      if (web_) web_->SetWebBrowserEventHandler(this);
      if (ui::Control* t = m_pm.FindControl("title")) t->SetText(title_);
      return 0;
    case ui::UIMSG_TIMER:
      if (w == kPageTimer) {
        // The timer is killed first, so the notice address is navigated to only once.
        KillTimer(kPageTimer);
        if (web_) web_->NavigateUrl(url_);
        return 0;
      }
      break;
    default:
      if (windows::HandleDialogFrame(*this, m_pm, msg, w, l, result)) return result;
  }
  if (m_pm.MessageHandler(msg, w, l, result)) return result;
  return ui::WindowWnd::HandleMessage(msg, w, l);
}

void CPopWnd::OnFinalMessage() {
  if (onGone) onGone();
  delete this;
}

void CPopWnd::Notify(ui::NotifyMsg& msg) {
  if (msg.type == "windowinit") {
    // This is checked before anything loads, so a stop requested while the window was being made
    // ends it without a page.
    if (stopRequested && stopRequested()) {
      Close(1);
      return;
    }
    // A blank page first, so the pane exists before the real page loads.
    if (web_) web_->NavigateUrl("about:blank");
    SetTimer(kPageTimer, 50);
  } else if (msg.type == "click" && IsControl(msg, "closebtn")) {
    Close(1);
  }
}

bool CPopWnd::NewWindow(ui::WebBrowser*, const std::string& url) {
  if (url == "inline:pay") {
    // SendMessage waits until the main window has handled the request; only then does the pop-up
    // close.
    if (parent_) parent_->SendMessage(WM_SHOW_PAYPAGE);
    Close(1);
  } else if (const auto& open = NoticePageOpener()) {
    open(url);
  }
  return true;  // the engine never opens a window of its own
}

bool ShowNotice(ui::WindowWnd* parent, CPopWnd* pop) {
  if (!windows::CreateDialogOver(*pop, parent)) {
    // Without a window there is no final message, so onGone and the delete happen here instead.
    if (pop->onGone) pop->onGone();
    delete pop;
    return false;
  }
  // Set before the modal loop, so a pay request from the page can reach the parent.
  pop->parent_ = parent;
  pop->ShowModal();
  return true;
}
