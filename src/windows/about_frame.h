#pragma once
// CAboutFrame: the modal "about" dialog. Closes with result 1 on its close
// button or Escape, and deletes itself when its window is gone.
// UI thread.
#include <string>

#include "ui/notify.h"
#include "ui/paint_manager.h"
#include "ui/window_wnd.h"
#include "windows/ui_base.h"

class CAboutFrame : public CUIBase, public ui::WindowWnd, public ui::INotifyUI {
 public:
  // Creates the dialog over `owner`, centres it, shows it with the focus and
  // runs it modally. Returns 1, or -1 when it could not be shown.
  static int Run(ui::WindowWnd* owner);

  std::string GetWindowClassName() const override { return "AboutFrame"; }
  uint32_t GetClassStyle() const override { return ui::UICS_DBLCLKS; }
  void Notify(ui::NotifyMsg& msg) override;

 protected:
  ui::MsgResult HandleMessage(uint32_t msg, ui::MsgParamW w, ui::MsgParamL l) override;
  void OnFinalMessage() override { delete this; }

 private:
  ui::PaintManager m_pm;
};
