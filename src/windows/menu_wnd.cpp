/*
 * Fills the menu entries' texts on "windowinit", hides and closes on "itemselect", and forwards
 * clicks on the five known entries to the owner through PostToOwner; other items are ignored.
 * Messages go to the drop-down handling with "menu.xml" first, then the paint manager, then the
 * base window.
 */
#include "windows/menu_wnd.h"

#include "shell/language.h"
#include "windows/control_names.h"

void CMenuWnd::Notify(ui::NotifyMsg& msg) {
  if (msg.type == "windowinit") {
    for (const char* name : ControlNames{"setting", "home", "help", "navigater", "about"}) {
      if (ui::Control* c = m_pm.FindControl(name)) c->SetText(GetLangText(name));
    }
  } else if (msg.type == "itemselect") {
    HideAndClose();
  } else if (msg.type == "itemclick" && msg.sender) {
    const std::string& item = msg.sender->GetName();
    if (IsOneOf(item, ControlNames{"menu_Setting", "menu_Home", "menu_Help", "menu_Navigater",
                                   "menu_About"})) {
      PostToOwner(item);
    }
  }
}

ui::MsgResult CMenuWnd::HandleMessage(uint32_t msg, ui::MsgParamW w, ui::MsgParamL l) {
  ui::MsgResult result = 0;
  if (HandleDropDownMessage("menu.xml", msg, w, l, result)) return result;
  if (m_pm.MessageHandler(msg, w, l, result)) return result;
  return ui::WindowWnd::HandleMessage(msg, w, l);
}
