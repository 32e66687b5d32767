#include "windows/menu_wnd.h"

#include "shell/language.h"
#include "windows/control_names.h"
#include "windows/window_rules.h"

void CMenuWnd::Notify(ui::NotifyMsg& msg) {
  if (msg.type == "windowinit") {
    for (const char* name : ControlNames{"setting", "home", "help", "navigater", "about"}) {
      if (ui::Control* c = m_pm.FindControl(name)) c->SetText(GetLangText(name));
    }
  } else if (msg.type == "itemselect") {
    Hide();
  } else if (msg.type == "itemclick" && msg.sender) {
    const std::string& item = msg.sender->GetName();
    if (ownerControl && ownerControl->GetManager() &&
        IsOneOf(item, ControlNames{"menu_Setting", "menu_Home", "menu_Help", "menu_Navigater",
                                   "menu_About"})) {
      ownerControl->GetManager()->SendNotify(ownerControl, item, 0, 0, true);
    }
  }
}

// A hidden menu is never shown again (each click of the menu button makes a
// new one), so it closes instead of lingering until its owner goes. The
// close is posted: the entry's click is handled in full first.
void CMenuWnd::Hide() {
  if (!IsVisible()) return;
  ShowWindow(false, false);
  Close(1);
}

ui::MsgResult CMenuWnd::HandleMessage(uint32_t msg, ui::MsgParamW w, ui::MsgParamL l) {
  ui::MsgResult result = 0;
  switch (msg) {
    case ui::UIMSG_CREATE:
      windows::BuildLayout(*this, m_pm, "menu.xml", this);
      m_pm.SetRoundCorner(3, 3);
      // The layout may have sized the window before the corners were known.
      ApplyRoundCorners();
      return 0;
    case ui::UIMSG_SIZE:
      ApplyRoundCorners();
      break;
    case ui::UIMSG_KILLFOCUS:
      if (reinterpret_cast<ui::WindowWnd*>(w) != this) Hide();
      break;
    case ui::UIMSG_MOUSEWHEEL:
      return 0;
    case ui::UIMSG_KEYDOWN:
      if (w == ui::UIVK_ESCAPE) {
        Close(1);
        return 0;
      }
      break;
    default:
      break;
  }
  if (m_pm.MessageHandler(msg, w, l, result)) return result;
  return ui::WindowWnd::HandleMessage(msg, w, l);
}
