// The main window's tray icon, its menu and balloons, showing and hiding,
// and the exit path.
#include "mainwnd/volan_frame.h"
#include "shell/language.h"
#include "ui/core/backend.h"
#include "ui/core/control.h"
#include "windows/about_frame.h"
#include "windows/control_names.h"
#include "windows/pop_box.h"

// layouts: main.xml

void CVolanFrame::AddTrayIcon() {
  // Without a tray icon, every later tray call here is skipped.
  tray_ = ui::GetBackend().CreateTrayIcon(*this, WM_TRAYICON);
  if (!tray_) return;
  tray_->SetIcon(kTrayIconIdle);
  tray_->SetToolTip(GetLangText("volanacc"));
  RelabelTrayMenu();
}

void CVolanFrame::RelabelTrayMenu() {
  if (!tray_) return;
  tray_->SetMenu({{kTrayShowMain, GetLangText("showmain")},
                  {kTraySetting, GetLangText("setting")},
                  {kTrayAbout, GetLangText("about")},
                  {kTrayExit, GetLangText("exitvolan")}});
  tray_->SetToolTip(GetLangText("volanacc"));
}

void CVolanFrame::SetTrayIcon(int resourceId) {
  if (tray_) tray_->SetIcon(resourceId);
}

// The hide timer starts even without a tray icon. Hiding hides both windows; otherwise the shaped
// window is shown before this one.
void CVolanFrame::ShowBalloon(const std::string& text, bool hide) {
  if (tray_) tray_->ShowBalloon(GetLangText("volanacc"), text);
  SetTimer(TIMER_BALLOON_HIDE, 6000);
  if (hide) {
    ShowWindow(false, false);
    ShowShaped(ui::UISW_HIDE);
  } else {
    ShowShaped(ui::UISW_SHOWNORMAL);
    ShowWindowCmd(ui::UISW_SHOWNORMAL);
  }
}

void CVolanFrame::ShowMainWindow() {
  ShowShaped(ui::UISW_SHOWNORMAL);
  ShowWindow(true, true);
  BringToFront();
}

// A connected client leaves only its tray icon visible.
void CVolanFrame::Minimise() {
  if (connection_ && connection_->Connected()) {
    // Stays in the tray only.
    ShowWindow(false, false);
    ShowShaped(ui::UISW_HIDE);
    return;
  }
  // The shaped window owns this one and takes it along; without it the
  // window minimises itself.
  if (!ShowShaped(ui::UISW_MINIMIZE)) ShowWindowCmd(ui::UISW_MINIMIZE);
}

// A double-click opens the window. Any other message except a menu command is ignored, and for a
// command w carries the menu id.
void CVolanFrame::OnTrayMessage(ui::MsgParamW w, ui::MsgParamL l) {
  if (l == ui::UIMSG_LBUTTONDBLCLK) {
    ShowMainWindow();
    return;
  }
  if (l != ui::UIMSG_COMMAND) return;
  switch (static_cast<int>(w)) {
    case kTrayExit:
      ConfirmExit();
      break;
    case kTrayAbout:
      OpenAbout();
      break;
    case kTrayShowMain:
      ShowMainWindow();
      break;
    case kTraySetting:
      OpenSettings();
      break;
    default:
      break;
  }
}

void CVolanFrame::OpenAbout() { CAboutFrame::Run(this); }

void CVolanFrame::OpenSettings() {
  if (hooks_.openSettings) hooks_.openSettings(*this);
}

// exiting_ stops a second confirmation, and a pop-box result of 1 means the user agreed. When
// BeginExit returns true, the exit waits on a 1500 ms timer with the connect button disabled.
void CVolanFrame::ConfirmExit() {
  if (exiting_) return;
  ShowMainWindow();
  const bool busy = connection_ && connection_->Busy();
  const std::string text = GetLangText(busy ? "msg_node_linked" : "msg_sure_exit");
  if (ShowPopBox(this, "okcancel", text) != 1) return;
  exiting_ = true;
  // The box ran a loop of its own: look at the connection again.
  if (connection_ && connection_->BeginExit()) {
    if (ui::Control* c = m_pm.FindControl("btn_connect")) c->SetEnabled(false);
    SetTimer(TIMER_EXIT_WAIT, 1500);
    return;
  }
  ExitNow();
}

// Keeps ticking every 1500 ms while still connected.
void CVolanFrame::OnExitWaitTick() {
  if (connection_ && connection_->Connected()) return;
  KillTimer(TIMER_EXIT_WAIT);
  ExitNow();
}

// The tray icon is released before quitting.
void CVolanFrame::ExitNow() {
  tray_.reset();
  Quit();
}

void CVolanFrame::Quit() {
  quitting_ = true;
  if (hooks_.quit)
    hooks_.quit();
  else
    ui::PostQuitMessage(0);
}
