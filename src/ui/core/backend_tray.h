#pragma once
// Tray contract: the notification-area icon of a window, removed when the
// object is destroyed.
//
// - Icon by resource id (16: the program, 127: not connected, 129: connected).
// - Balloon: a title and a text shown next to the icon until HideBalloon or
//   until the platform's own timeout (GTK: a desktop notification, closed by
//   HideBalloon; Win32: the NIF_INFO balloon).
// - Menu: SetMenu gives the items of the icon's menu. Where the platform
//   shows the menu itself (GTK: an indicator menu), a choice is posted to
//   the window as the callback message with wParam = item id and lParam =
//   UIMSG_COMMAND. Where the platform only reports clicks (Win32), a right
//   click makes the back end show the same menu; the result arrives the same
//   way, never as a return value, so no caller waits in a nested loop.
// - Clicks: posted as the callback message with lParam = the mouse message
//   (UIMSG_LBUTTONDBLCLK, UIMSG_RBUTTONUP, ...) where the platform has them;
//   an indicator has no double-click, its menu stands in.
//
// Threads: the UI thread of the window.
#include <string>
#include <utility>
#include <vector>

namespace ui {

using MenuItems = std::vector<std::pair<int, std::string>>;

class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  virtual void SetIcon(int resourceId) = 0;
  virtual void SetToolTip(const std::string& text) = 0;
  virtual void ShowBalloon(const std::string& title, const std::string& text) = 0;
  virtual void HideBalloon() = 0;
  virtual void SetMenu(const MenuItems& items) = 0;
};

}  // namespace ui
