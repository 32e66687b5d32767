#pragma once
// CProtocolWnd: the drop-down beside the main window's protocol button. It
// lists the protocols the selected node offers (the last one is "AUTO"),
// with the current one highlighted; a click on a row posts a notification
// whose type is that protocol's name and whose sender is the owner control
// to the owner control's paint manager, then hides. It also hides when it
// loses the focus (a click outside) and closes on Escape; a hidden chooser
// closes itself, and it deletes itself when its window is gone.
//
// Use: `new CProtocolWnd(current, offered)`, AttachToOwner(button),
// ShowAt(button's top-left corner in screen coordinates); the chooser moves
// itself to (x + 6, y - h/2 - 12). Its height fits the offered rows. UI
// thread.
#include <string>
#include <vector>

#include "windows/drop_down_wnd.h"

class CProtocolWnd : public CDropDownWnd {
 public:
  CProtocolWnd(std::string currentProtocol, std::vector<std::string> protocols);

  std::string GetWindowClassName() const override { return "MenuWnd"; }
  void Notify(ui::NotifyMsg& msg) override;

 protected:
  ui::Point PlacementOffset(int w, int h) const override;
  ui::MsgResult HandleMessage(uint32_t msg, ui::MsgParamW w, ui::MsgParamL l) override;
  void OnFinalMessage() override { delete this; }

 private:
  void FillList();
  void FitHeight();

  std::string currentProtocol_;
  std::vector<std::string> protocols_;
};
