#pragma once
// What the connection control needs from the main window. The window
// implements it; tests record the calls.
//
// Threads: every operation except PostVpnEvent is called on the UI thread
// only, from inside a ConnectionControl operation. PostVpnEvent is called on
// connector worker threads and must only post (never send, never block,
// never touch controls).
//
// Lifetime: the view must outlive its ConnectionControl, and the control
// must be detached from its connectors (ConnectionControl::DetachFromConnectors,
// also done by its destructor) before the view starts to go away.
#include <string>

// The buttons the control enables and disables, by control name.
enum class ConnButton {
  Connect,   // "btn_connect"
  Ping,      // "btn_ping"
  Protocol,  // "btnProtocol"
  Route,     // "btnRoute"
};
const char* ConnButtonName(ConnButton button);

// Timer id of the automatic reconnect, on "btn_connect"; its "timer"
// notification goes to ConnectionControl::OnTimer.
inline constexpr int TIMER_RECONNECT = 2;
inline constexpr int kReconnectDelayMs = 3000;

// Tray icon resources.
inline constexpr int kTrayIconIdle = 127;
inline constexpr int kTrayIconConnected = 129;

class ConnectionView {
 public:
  virtual ~ConnectionView() = default;

  // "vpnstate" shows `text` (already looked up).
  virtual void ShowStatus(const std::string& text) = 0;
  // "curtype" / "curmode" show `text` (already composed and looked up).
  virtual void ShowProtocolLabel(const std::string& text) = 0;
  virtual void ShowRouteLabel(const std::string& text) = 0;
  // The error strip: "error_padding" and "error_layout" visible exactly when
  // `text` is non-empty, "err_lab" shows it. (The control writes the log.)
  virtual void ShowErrorStrip(const std::string& text) = 0;

  virtual void EnableButton(ConnButton button, bool enabled) = 0;
  // The connect button's text (already looked up).
  virtual void SetConnectButtonText(const std::string& text) = 0;
  // Whether a latency pass runs now (the ping button stays disabled then).
  virtual bool LatencyPassRunning() = 0;

  // The tray icon (kTrayIconIdle / kTrayIconConnected), NIM_MODIFY.
  virtual void SetTrayIcon(int resourceId) = 0;
  // The window's ShowBalloon: `hide` hides the main and shaped windows,
  // otherwise both are shown.
  virtual void ShowBalloon(const std::string& text, bool hide) = 0;
  // The modal message box with `text` (already looked up) and the button set
  // "ok"; returns when closed.
  virtual void ShowMessageBox(const std::string& text) = 0;
  // The service's notice window over the main window: the notice page of
  // `pageKey` ("expire", "naslist") with the account's parameter text, which
  // the window composes from the signed-in account, and `title`.
  virtual void ShowNotice(const std::string& pageKey, const std::string& title) = 0;

  // The node list's side of a connection: LockNodeList, and the node being
  // connected (ConnectedRowIndex / ConnectedNodeName; the name is "" when
  // none, the row index is left as it was then).
  virtual void LockNodeList(bool lock) = 0;
  virtual void SetConnectedRowIndex(int rowIndex) = 0;
  virtual void SetConnectedNodeName(const std::string& name) = 0;

  // Timers on "btn_connect".
  virtual void SetTimer(int timerId, int elapseMs) = 0;
  virtual void KillTimer(int timerId) = 0;

  // Any thread: posts WM_VPN_EVENT to the window; its handler calls
  // ConnectionControl::DeliverVpnEvents on the UI thread. Several events may
  // be delivered by one message; a message that finds none is harmless.
  virtual void PostVpnEvent() = 0;
};
