#pragma once
// CRouteWnd: the drop-down beside the main window's route button, with the
// three route modes "route_ipscope", "route_global" and "route_domain"; the
// current one is highlighted (modes 0 and 1: ip scope, 2: global, 3 and 4:
// domain). A click on a row posts a notification whose type is the row's
// name and whose sender is the owner control to the owner control's paint
// manager, then hides. It also hides when it loses the focus (a click
// outside) and closes on Escape; a hidden chooser closes itself, and it
// deletes itself when its window is gone.
//
// Use: `new CRouteWnd(mode)`, AttachToOwner(button), ShowAt(button's
// top-left corner in screen coordinates); the chooser moves itself to
// (x + 6, y - h/2 + 6). UI thread.
#include <string>

#include "windows/drop_down_wnd.h"

class CRouteWnd : public CDropDownWnd {
 public:
  explicit CRouteWnd(int routeMode);

  std::string GetWindowClassName() const override { return "RouteWnd"; }
  void Notify(ui::NotifyMsg& msg) override;

  // Row of the current mode among the three items (0, 1 or 2).
  static int CurrentIndex(int routeMode);

 protected:
  ui::Point PlacementOffset(int w, int h) const override;
  ui::MsgResult HandleMessage(uint32_t msg, ui::MsgParamW w, ui::MsgParamL l) override;
  void OnFinalMessage() override { delete this; }

 private:
  void MarkCurrent();

  int routeMode_;
};
