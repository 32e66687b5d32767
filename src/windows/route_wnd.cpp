/*
 * Marks the current route mode in the route drop-down and posts the chosen one. Once the drop-down
 * handling has created the window from route.xml, MarkCurrent translates the three rows, then
 * highlights and selects the current one. A click on a mode row is posted to the owner and closes
 * the chooser.
 */
#include "windows/route_wnd.h"

#include "shell/language.h"
#include "ui/controls/label.h"
#include "ui/controls/list.h"
#include "windows/control_names.h"

namespace {

constexpr ui::Color kCurrentTextColor = 0xFFFFFFFF;

}  // namespace

CRouteWnd::CRouteWnd(int routeMode) : routeMode_(routeMode) {}

int CRouteWnd::CurrentIndex(int routeMode) {
  // Any value other than 0, 1 or 2 falls to the domain row, including negative values.
  if (routeMode == 0 || routeMode == 1) return 0;
  if (routeMode == 2) return 1;
  return 2;
}

// For example, h = 100 gives (6, -44).
ui::Point CRouteWnd::PlacementOffset(int, int h) const { return {6, -(h / 2) + 6}; }

void CRouteWnd::MarkCurrent() {
  const int current = CurrentIndex(routeMode_);
  int index = 0;
  for (const char* name : ControlNames{"route_ipscope", "route_global", "route_domain"}) {
    if (ui::Control* c = m_pm.FindControl(name)) {
      c->SetText(GetLangText(name));
      if (index == current) {
        if (auto* label = dynamic_cast<ui::Label*>(c)) label->SetTextColor(kCurrentTextColor);
      }
    }
    // The index advances even when a control is missing, so each index stays tied to the name
    // order.
    ++index;
  }
  if (auto* list = dynamic_cast<ui::List*>(m_pm.FindControl("listRoute"))) list->SelectItem(current, false);
}

void CRouteWnd::Notify(ui::NotifyMsg& msg) {
  if (msg.type == "itemselect") {
    // A selection change only hides the chooser; nothing is posted for it.
    HideAndClose();
  } else if ((msg.type == "click" || msg.type == "itemclick") && msg.sender) {
    const std::string& name = msg.sender->GetName();
    // Only the three modes go back: a row's frame has no name of its own.
    if (IsOneOf(name, ControlNames{"route_ipscope", "route_global", "route_domain"})) {
      PostToOwner(name);
    }
    HideAndClose();
  }
}

ui::MsgResult CRouteWnd::HandleMessage(uint32_t msg, ui::MsgParamW w, ui::MsgParamL l) {
  ui::MsgResult result = 0;
  if (HandleDropDownMessage("route.xml", msg, w, l, result)) {
    if (msg == ui::UIMSG_CREATE) MarkCurrent();
    return result;
  }
  if (m_pm.MessageHandler(msg, w, l, result)) return result;
  return ui::WindowWnd::HandleMessage(msg, w, l);
}
