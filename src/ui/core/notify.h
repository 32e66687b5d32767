#pragma once
// Notifications: what a paint manager reports to its receivers ("click",
// "selectchanged", "itemselect", "itemclick", "timer", "textchanged",
// "setfocus", "killfocus", "return", "tab", "windowinit", or any custom type
// such as a chosen item's name). UI thread of the window that owns the
// paint manager.
#include <string>

#include "ui/core/messages.h"
#include "ui/core/types.h"

namespace ui {

class Control;

struct NotifyMsg {
  std::string type;
  Control* sender = nullptr;
  MsgParamW wParam = 0;
  MsgParamL lParam = 0;
  Point mouse;  // client point of the mouse when the notification was made
};

class INotifyUI {
 public:
  virtual ~INotifyUI() = default;
  virtual void Notify(NotifyMsg& msg) = 0;
};

}  // namespace ui
