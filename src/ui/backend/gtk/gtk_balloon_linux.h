#pragma once
// A tray balloon on GTK: a desktop notification (org.freedesktop.Notifications
// on the session bus), shown and closed without waiting for the notification
// daemon, so a slow or hung daemon never stalls the window.
//
// - One call to the daemon at a time: a balloon asked for while a Notify is
//   in flight waits for its reply and then replaces the shown one (replaces_id);
//   only the newest waiting balloon is sent.
// - A hide asked before the daemon's id arrived closes the balloon when it
//   arrives.
//
// Threads: the UI thread (the one running GLib's default main context); the
// replies are handled there too.
// Ownership: the tray owns a GtkBalloon. The state it shares with the calls in
// flight lives until the last reply (or the bus's own timeout) comes, so a
// hide asked just before the tray dies is still carried out.
#include <memory>
#include <string>

namespace ui {

class GtkBalloon {
 public:
  GtkBalloon(std::string appName, std::string icon);
  ~GtkBalloon();  // hides the balloon (the close is on the bus when it returns)
  GtkBalloon(const GtkBalloon&) = delete;
  GtkBalloon& operator=(const GtkBalloon&) = delete;

  void Show(const std::string& title, const std::string& text);
  void Hide();

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace ui
