#pragma once
// The main window's connect controls: which protocol and route mode the next
// connection uses, the connect button, the automatic protocol walk ("AUTO"),
// how connector events are shown, and the automatic reconnect after a drop.
// It owns no control; it talks to the window through ConnectionView.
//
// Threads: everything runs on the UI thread, except Update, which connector
// worker threads call. Update only copies the event (subject, event code,
// text) into a queue under a lock and calls ConnectionView::PostVpnEvent; the
// window's handler of that message calls DeliverVpnEvents, which reacts to
// the queued events in order on the UI thread. A worker never waits for the
// window, so the UI thread may call Connect/Disconnect/Attach freely. Events
// of a connector other than the current one (a late word from the previous
// protocol of an AUTO walk) are dropped.
//
// Ownership: the window owns the control (and the view and node list model
// it refers to, which outlive it). Connectors belong to the registry and live
// until the process ends; the control only borrows them, attaches itself to
// each it uses, and detaches from all of them in DetachFromConnectors (and
// its destructor). The window calls DetachFromConnectors before any part of
// the view goes away; after it returns no Update runs or starts.
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "mainwnd/connection_system.h"
#include "mainwnd/connection_view.h"
#include "mainwnd/node_list_model.h"
#include "mainwnd/protocol_tables.h"
#include "shell/state_subject.h"

class Connector;

// Who sent a protocol notification.
enum class ProtocolSender {
  Chooser,         // the protocol chooser: the user's choice
  SettingsButton,  // the window itself, on node selection (keeps AUTO mode)
  MenuButton,      // the window itself, an AUTO step
};

class ConnectionControl : public StateObserver {
 public:
  // `model` gives the account's expiry date.
  ConnectionControl(ConnectionView& view, ConnectionSystem& system, const NodeListModel& model);
  ~ConnectionControl() override;
  ConnectionControl(const ConnectionControl&) = delete;
  ConnectionControl& operator=(const ConnectionControl&) = delete;

  // ---- UI thread: what the window forwards ----

  // "click" on "btn_connect".
  void OnConnectClick();
  // "timer" on "btn_connect"; ids other than TIMER_RECONNECT are ignored.
  void OnTimer(int timerId);
  // A notification whose type may be a protocol name or "AUTO". False when
  // the type is neither (not handled); true otherwise, also when ignored
  // because a connection is up or being made.
  bool OnProtocolNotify(const std::string& type, ProtocolSender sender);
  // A notification whose type may be a route-mode id ("route_ipscope",
  // "route_global", "route_domain"). Same result as OnProtocolNotify.
  bool OnRouteNotify(const std::string& type);

  // The user selected row `rowIndex` (the list has already taken it): works
  // out the offered protocols and the route mode. Ignored (false) while busy.
  bool SelectNode(int rowIndex, const NodeRow& row);
  // The list's selection changed without a user choice (a tab change clears
  // it: -1 and null; unlocking selects the connected row again; a rebuilt row
  // comes up as the connected one). Only remembered.
  void SetSelectedRow(int rowIndex, const NodeRow* row);
  // The shown list became empty: protocol and route mode become none
  // ("NULL"), unless busy.
  void ClearChoices();
  // Shows status, "curtype", "curmode" and the connect button's text again
  // (after a language change or a refresh of the nodes).
  void RefreshTexts();

  // Set when the paid period ends within 72 hours (the notice check).
  void SetExpiryReminder(bool on) { expiryReminderFlag_ = on; }

  // The exit path: no automatic step or reconnect any more; when a
  // connection is up or being made, asks the connector to disconnect and
  // disables the connect button. True when the caller must wait until
  // IsConnected() turns false.
  bool PrepareExit();

  // WM_VPN_EVENT: reacts to the queued connector events, in order.
  void DeliverVpnEvents();
  // Detaches from every connector it attached to. Idempotent.
  void DetachFromConnectors();

  // ---- UI thread: the steps themselves (public for the window and tests) ----
  void ConnectSelectedNode(bool reconnect);
  void OnConnected();
  void OnConnectFailed(const std::string& failureText);
  void OnDisconnected(bool broken);
  // Remembers the id and shows its text ("vpnstate"), or the id when the
  // text is empty.
  void SetStatusText(const std::string& textId);
  // The error strip; a non-empty text is also logged.
  void ShowErrorText(const std::string& text);
  // The port text for ProtocolIndex on the selected row; "" when the row has
  // no valid port cell for it.
  std::string GetProtocolPort();

  // ---- UI thread: state ----
  bool IsConnected() const;   // the connector reports connected
  bool IsConnecting() const;  // the connector reports an attempt
  bool Busy() const { return IsConnected() || IsConnecting(); }

  int ProtocolIndex() const { return protocolIndex_; }
  const std::string& CurrentProtocolName() const { return currentProtocolName_; }
  bool ManualProtocol() const { return manualProtocol_; }
  const std::vector<std::string>& OfferedProtocols() const { return offeredProtocols_; }
  const std::string& ChosenProtocol() const { return chosenProtocol_; }
  bool AutoInProgress() const { return autoInProgress_; }
  int AutoNextIndex() const { return autoNextIndex_; }
  int RouteMode() const { return routeMode_; }
  int RouteModePref() const { return routeModePref_; }
  bool ExpiryReminderFlag() const { return expiryReminderFlag_; }
  const std::string& RouteAreaAtChoice() const { return routeAreaAtChoice_; }
  int ReconnectCount() const { return reconnectCount_; }
  Connector* CurrentConnector() const { return connector_; }
  const std::string& StatusId() const { return statusId_; }
  int SelectedRowIndex() const { return selectedRowIndex_; }
  const std::string& SelectedNodeArea() const { return selectedRow_.area; }

  // ---- connector worker threads ----
  void Update(StateSubject* subject) override;

 private:
  struct QueuedEvent {
    StateSubject* subject;
    int event;
    std::string text;
  };

  void ShowProtocolLabelNow();
  void ShowRouteLabelNow();
  void AfterAttemptEnded();  // the common part of failure and disconnect
  void StartReconnectTimer();
  bool CheckExpired();
  void Attach(Connector* c);
  // ConnectSelectedNode on a given row (the selected one, or the row of the
  // last attempt for a reconnect or the next AUTO step).
  void ConnectRow(int rowIndex, const NodeRow& row, bool reconnect);
  std::string PortFor(const NodeRow& row);

  ConnectionView& view_;
  ConnectionSystem& system_;
  const NodeListModel& model_;

  int protocolIndex_ = kNoProtocol;
  std::string currentProtocolName_;
  bool manualProtocol_ = false;
  std::vector<std::string> offeredProtocols_;
  std::string chosenProtocol_;
  bool autoInProgress_ = false;
  int autoNextIndex_ = 0;
  int routeMode_ = 0;
  int routeModePref_ = 0;
  bool expiryReminderFlag_ = false;
  std::string routeAreaAtChoice_;
  int reconnectCount_ = 0;
  Connector* connector_ = nullptr;
  std::string statusId_ = "str_un_connected";

  int selectedRowIndex_ = -1;
  NodeRow selectedRow_;
  // The row of the last attempt, which a reconnect uses again.
  int attemptRowIndex_ = -1;
  NodeRow attemptRow_;
  bool attemptIsReconnect_ = false;
  bool reconnectTimerRunning_ = false;

  // "curtype": the name shown and whether with the AUTO mark.
  std::string protocolLabelName_ = "NULL";
  bool protocolLabelAutoMark_ = false;

  std::string unsupported_;
  bool unsupportedKnown_ = false;

  std::vector<Connector*> attached_;  // UI thread

  std::mutex queueLock_;
  std::deque<QueuedEvent> queue_;  // under queueLock_
};
