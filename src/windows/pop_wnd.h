#pragma once
// CPopWnd: the service notice, a web page in a small modal pop-up over the
// main window. The page may ask for the payment page (a new window for
// "inline:pay": the main window gets WM_SHOW_PAYPAGE and the pop-up closes)
// or open a link (given to the page opener, the user's browser).
//
// Threads: the thread that shows it (the notice worker), except that the
// parent is reached with SendMessage. The pop-up deletes itself when its
// window is gone; after ShowNotice the caller must not touch it.
#include <functional>
#include <string>

#include "ui/controls/web_browser.h"
#include "ui/core/notify.h"
#include "ui/core/paint_manager.h"
#include "ui/core/window_wnd.h"
#include "windows/ui_base.h"

// Asks the main window for the payment page (no parameters).
inline constexpr unsigned WM_SHOW_PAYPAGE = 0x2252;

// Opens a link of a notice page in the user's browser; the start-up sets it
// (platform's web-page opener). Empty: links are dropped. Set once before
// the first notice; read from the notice threads.
std::function<bool(const std::string& url)>& NoticePageOpener();

class CPopWnd : public CUIBase,
                public ui::WindowWnd,
                public ui::INotifyUI,
                public ui::WebBrowserEventHandler {
 public:
  // The second step of loading the page, 50 ms after the blank page.
  static constexpr uintptr_t kPageTimer = 1;

  CPopWnd(std::string title, std::string url);

  std::string GetWindowClassName() const override { return "PopWnd"; }
  uint32_t GetClassStyle() const override { return ui::UICS_DBLCLKS; }
  void Notify(ui::NotifyMsg& msg) override;
  bool NewWindow(ui::WebBrowser* browser, const std::string& url) override;

  // Called from the final message just before the pop-up deletes itself
  // (also when it could not be created).
  std::function<void()> onGone;
  // Asked when the window is first shown: true closes it at once.
  std::function<bool()> stopRequested;

 protected:
  ui::MsgResult HandleMessage(uint32_t msg, ui::MsgParamW w, ui::MsgParamL l) override;
  void OnFinalMessage() override;

 private:
  friend bool ShowNotice(ui::WindowWnd* parent, CPopWnd* pop);
  ui::PaintManager m_pm;
  ui::WebBrowser* web_ = nullptr;
  ui::WindowWnd* parent_ = nullptr;
  std::string title_, url_;
};

// Creates `pop` as a tool pop-up over `parent`, centres it there and runs
// it modally on the calling thread; returns when it has closed. False when
// the window could not be created (the pop-up is then deleted).
bool ShowNotice(ui::WindowWnd* parent, CPopWnd* pop);
