#pragma once
// CMenuWnd: the main window's drop-down menu. A click on one of its five
// entries is posted to the owner control's paint manager as a notification
// whose type is the entry's name ("menu_Setting", "menu_Home", "menu_Help",
// "menu_Navigater", "menu_About") and whose sender is the owner control.
// The menu hides when an entry is chosen or it loses the focus, and then
// closes itself; Escape closes it at once. It deletes itself when its window
// is gone. UI thread.
#include <string>

#include "windows/drop_down_wnd.h"

class CMenuWnd : public CDropDownWnd {
 public:
  std::string GetWindowClassName() const override { return "MenuWnd"; }
  void Notify(ui::NotifyMsg& msg) override;

 protected:
  ui::MsgResult HandleMessage(uint32_t msg, ui::MsgParamW w, ui::MsgParamL l) override;
  void OnFinalMessage() override { delete this; }
};
