/*
 * Drives the main window's connect controls. SelectNode fixes the offered protocols and the route
 * mode for a node. A click or the reconnect timer leads to ConnectRow, which hands the row's
 * address and port to a registry connector and attaches to it. Outcomes are queued by Update and
 * then replayed by DeliverVpnEvents into OnConnected, OnConnectFailed or OnDisconnected. These
 * re-enable the buttons and may start the next AUTO step or a reconnect. protocolIndex_,
 * routeMode_, autoInProgress_ with autoNextIndex_, and reconnectCount_ carry the state between
 * these calls.
 */
#include "mainwnd/connection_control.h"

#include <algorithm>
#include <optional>

#include "settings/date_helpers.h"
#include "shell/language.h"
#include "vpn/connector.h"

namespace {

std::string L(std::string_view id) { return GetLangText(id); }

// The row's "serv_allow" read the way the old clients read it: leading
// blanks, an optional sign, the digits that follow; anything else counts 0.
long long AllowValue(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool minus = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) minus = s[i++] == '-';
  long long v = 0;
  // Digits stop being added once v reaches 10^9, so the result stays below 10^10. For example, "
  // -1x" gives -1 and "abc" gives 0.
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9' && v < 1000000000LL; ++i) v = v * 10 + (s[i] - '0');
  return minus ? -v : v;
}

// A node name as one log line: the service's text may hold line breaks or
// other control characters, which would forge lines of the log.
std::string LogName(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    // Bytes below 0x20 and DEL become spaces. Bytes of 0x80 and above are kept, because the cast
    // makes them unsigned.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return out;
}

}  // namespace

const char* ConnButtonName(ConnButton button) {
  switch (button) {
    case ConnButton::Connect: return "btn_connect";
    case ConnButton::Ping: return "btn_ping";
    case ConnButton::Protocol: return "btnProtocol";
    case ConnButton::Route: return "btnRoute";
  }
  // Reached only by a value that is none of the four enumerators.
  return "";
}

ConnectionControl::ConnectionControl(ConnectionView& view, ConnectionSystem& system,
                                     const NodeListModel& model)
    : view_(view), system_(system), model_(model) {}

ConnectionControl::~ConnectionControl() { DetachFromConnectors(); }

bool ConnectionControl::IsConnected() const {
  // The state is read with load(), so the answer is a snapshot that a worker thread may change
  // right after.
  return connector_ != nullptr && connector_->state.load() == STATE_CONNECTED;
}

bool ConnectionControl::IsConnecting() const {
  return connector_ != nullptr && connector_->state.load() == STATE_CONNECTING;
}

// ---- labels and texts ----

void ConnectionControl::SetStatusText(const std::string& textId) {
  // The id, not the text, is kept, so that RefreshTexts can show it again in a new language.
  statusId_ = textId;
  std::string text = L(textId);
  if (text.empty()) text = textId;
  view_.ShowStatus(text);
}

void ConnectionControl::ShowErrorText(const std::string& text) {
  view_.ShowErrorStrip(text);
  if (!text.empty()) system_.Log(text);
}

void ConnectionControl::ShowProtocolLabelNow() {
  std::string text = L(protocolLabelName_);
  if (protocolLabelAutoMark_) {
    const int index = ProtocolIndexOf(protocolLabelName_);
    // With the mark, the label is the protocol's text, its separator, the AUTO2 text and ")". A
    // name with no protocol index gets no separator.
    if (index >= 0) text += kAutoMarkSeparators[index];
    text += L("AUTO2");
    text += ")";
  }
  view_.ShowProtocolLabel(text);
}

void ConnectionControl::ShowRouteLabelNow() {
  // A route mode out of range shows the no-route label rather than indexing past RouteModeNames.
  const int mode = routeMode_ >= 0 && routeMode_ < kRouteModeCount ? routeMode_ : kNoRouteMode;
  view_.ShowRouteLabel(L(RouteModeNames[mode]));
}

void ConnectionControl::RefreshTexts() {
  SetStatusText(statusId_);
  ShowProtocolLabelNow();
  ShowRouteLabelNow();
  // The button reads as disconnect only once connected. During an attempt it keeps the connect
  // text.
  view_.SetConnectButtonText(L(IsConnected() ? "str_disconnected_btn" : "btn_connect"));
}

// ---- protocol, route and node choice ----

bool ConnectionControl::OnProtocolNotify(const std::string& type, ProtocolSender sender) {
  const bool isAuto = type == kAutoName;
  const int index = isAuto ? -1 : ProtocolIndexOf(type);
  // An unknown name returns false even while busy. A known one returns true whether or not it is
  // applied.
  if (!isAuto && index < 0) return false;
  if (Busy()) return true;
  if (isAuto) {
    manualProtocol_ = false;
    // A node selection in AUTO mode leaves currentProtocolName_ as it was, so the name given to
    // OfferedProtocolsFor on the next selection is unchanged.
    if (sender != ProtocolSender::SettingsButton) currentProtocolName_ = kAutoName;
    protocolLabelName_ = kAutoName;
    protocolLabelAutoMark_ = false;
  } else {
    // Only the chooser records a manual choice. AUTO steps and node selection change just the
    // index and the label.
    if (sender == ProtocolSender::Chooser) {
      currentProtocolName_ = type;
      manualProtocol_ = true;
    }
    protocolIndex_ = index;
    protocolLabelName_ = type;
    // The AUTO mark is shown only for a step of the AUTO walk.
    protocolLabelAutoMark_ = sender == ProtocolSender::MenuButton;
  }
  ShowProtocolLabelNow();
  return true;
}

bool ConnectionControl::OnRouteNotify(const std::string& type) {
  if (!IsRouteModeName(type)) return false;
  if (Busy()) return true;
  const std::optional<RouteChoice> choice = RouteChoiceFor(type, selectedRow_.area);
  if (!choice) return false;
  // Both fields take the choice, so later node selections start from it. The area is stored only
  // when the choice reports one.
  routeMode_ = routeModePref_ = choice->mode;
  if (choice->areaAtChoice) routeAreaAtChoice_ = *choice->areaAtChoice;
  ShowRouteLabelNow();
  return true;
}

bool ConnectionControl::SelectNode(int rowIndex, const NodeRow& row) {
  if (Busy()) return false;
  selectedRowIndex_ = rowIndex;
  selectedRow_ = row;
  // The list of unsupported protocols is asked for once per control and then kept.
  if (!unsupportedKnown_) {
    unsupported_ = system_.UnsupportedProtocols();
    unsupportedKnown_ = true;
  }
  OfferedChoice offered = OfferedProtocolsFor(row.connecttype, unsupported_, currentProtocolName_);
  offeredProtocols_ = std::move(offered.offered);
  chosenProtocol_ = std::move(offered.chosen);
  // As a SettingsButton notice, an AUTO choice keeps currentProtocolName_, and a named one is
  // applied without being marked manual.
  OnProtocolNotify(chosenProtocol_, ProtocolSender::SettingsButton);
  // The mode is worked out for the new node's area from the current mode, the preference and the
  // area stored at the last route choice.
  routeMode_ = RouteModeForNode(row.area, routeMode_, routeModePref_, routeAreaAtChoice_);
  ShowRouteLabelNow();
  return true;
}

void ConnectionControl::SetSelectedRow(int rowIndex, const NodeRow* row) {
  selectedRowIndex_ = row != nullptr ? rowIndex : -1;
  selectedRow_ = row != nullptr ? *row : NodeRow{};
}

void ConnectionControl::ClearChoices() {
  if (Busy()) return;
  protocolIndex_ = kNoProtocol;
  protocolLabelName_ = ProtocolNames[kNoProtocol];
  protocolLabelAutoMark_ = false;
  routeMode_ = kNoRouteMode;
  ShowProtocolLabelNow();
  ShowRouteLabelNow();
}

// ---- connecting ----

void ConnectionControl::OnConnectClick() {
  if (IsConnected()) {
    // The button stays disabled until the connector's outcome reaches AfterAttemptEnded.
    connector_->Disconnect();
    view_.EnableButton(ConnButton::Connect, false);
    ShowErrorText("");
    return;
  }
  // The button is disabled during an attempt; a click that still arrives
  // must not start a second one on the same connector.
  if (IsConnecting()) return;
  if (selectedRowIndex_ == -1) {
    view_.ShowMessageBox(L("msg_choose_server"));
    return;
  }
  // A manual connect replaces a pending automatic one.
  if (reconnectTimerRunning_) {
    view_.KillTimer(TIMER_RECONNECT);
    reconnectTimerRunning_ = false;
  }
  // At 2, no automatic reconnect is armed until this attempt connects and OnConnected resets the
  // count to 0. After that, a drop (count 0) and a failed reconnect (count 1) each arm the timer,
  // and later failures do not.
  reconnectCount_ = 2;
  autoNextIndex_ = 0;
  autoInProgress_ = false;
  // Without a manual choice and with two or more offered protocols, the walk starts at index 1,
  // and 2 is the next index to try. Index 0 is never dialled by the walk.
  if (!manualProtocol_ && offeredProtocols_.size() >= 2) {
    autoNextIndex_ = 2;
    OnProtocolNotify(offeredProtocols_[1], ProtocolSender::MenuButton);
    autoInProgress_ = true;
  }
  if (protocolIndex_ == kNoProtocol) {
    // Nothing this node offers can be dialled here.
    autoInProgress_ = false;
    autoNextIndex_ = 0;
    view_.ShowMessageBox(L("msg_choose_server"));
    return;
  }
  ConnectSelectedNode(false);
}

void ConnectionControl::ConnectSelectedNode(bool reconnect) {
  if (reconnect) {
    // A reconnect dials the row of the last attempt, not the current selection, which may have
    // moved since.
    ConnectRow(attemptRowIndex_, attemptRow_, true);
  } else {
    ConnectRow(selectedRowIndex_, selectedRow_, false);
  }
}

bool ConnectionControl::CheckExpired() {
  if (!expiryReminderFlag_) return false;
  const std::int64_t expiry = ParseExpiry(model_.Account().expiration);
  // An expiry that cannot be parsed never blocks the connection.
  if (expiry < 0) return false;
  // Only a negative HoursBetween result counts as expired and shows the notice.
  if (HoursBetween(expiry, system_.Now()) >= 0) return false;
  view_.ShowNotice("expire", "VIP到期提醒");
  return true;
}

std::string ConnectionControl::PortFor(const NodeRow& row) {
  // Indices outside 0..kNoProtocol-1 have no name, so they get no port.
  if (protocolIndex_ < 0 || protocolIndex_ >= kNoProtocol) return {};
  const std::string_view name = ProtocolNames[protocolIndex_];
  for (const ConnectTypeEntry& e : row.ports) {
    if (e.name != name) continue;
    // The first label of that name is the one the window finds.
    const std::optional<PortCell> cell = ParsePortCell(e.value);
    if (!cell) return {};
    // A cell without '-' is returned as written. A cell with '-' is given to PickPort together
    // with a random number.
    if (e.value.find('-') == std::string::npos) return e.value;
    return std::to_string(PickPort(*cell, system_.Random()));
  }
  return {};
}

std::string ConnectionControl::GetProtocolPort() { return PortFor(selectedRow_); }

void ConnectionControl::ConnectRow(int rowIndex, const NodeRow& rowRef, bool reconnect) {
  const NodeRow row = rowRef;  // rowRef may be attemptRow_, replaced below
  ShowErrorText("");
  // A refusal ends an AUTO walk too: no attempt runs that could go on.
  if (CheckExpired() || rowIndex < 0) {
    autoInProgress_ = false;
    autoNextIndex_ = 0;
    return;
  }
  // Only a serv_allow of exactly -1 refuses the node. For example, "-1" and " -1abc" refuse it,
  // while "-2" and "" do not.
  if (AllowValue(row.allow) == -1) {
    view_.ShowNotice("naslist", "VIP线路提醒");
    autoInProgress_ = false;
    autoNextIndex_ = 0;
    return;
  }
  // These fields are set before the checks, so a failure below still reports, and walks on,
  // against this row.
  view_.SetConnectedNodeName(row.nasname);
  view_.SetConnectedRowIndex(rowIndex);
  attemptRowIndex_ = rowIndex;
  attemptRow_ = row;
  attemptIsReconnect_ = reconnect;

  const std::string port = PortFor(row);
  // No connector is asked for when no protocol is set.
  Connector* c = protocolIndex_ == kNoProtocol ? nullptr : system_.CreateConnector(protocolIndex_);
  if (!IsDottedIPv4(row.ip) || port.empty() || c == nullptr) {
    // What the service sent for this node cannot be used (or nothing can
    // dial it): the attempt fails as a connector's would, which also lets
    // an AUTO walk go on to the next protocol.
    system_.Log(LogName(row.nasname) + " | VPN_TYPE " + std::to_string(protocolIndex_) +
                " | 节点地址或端口无效");
    OnConnectFailed(L("str_connect_failed"));
    return;
  }
  // From here on, DeliverVpnEvents ignores the events of any earlier connector. Attaching before
  // Connect means no event of this attempt is missed.
  connector_ = c;
  Attach(c);
  c->SetServer(routeMode_, protocolIndex_, row.ip, port);
  system_.Log(LogName(row.nasname) + " | VPN_TYPE " + std::to_string(protocolIndex_) + " | ROUTE_TYPE " +
              std::to_string(routeMode_));
  c->Connect();

  // Connect comes back in OnConnected or AfterAttemptEnded. The other three come back only in
  // AfterAttemptEnded.
  view_.EnableButton(ConnButton::Connect, false);
  view_.EnableButton(ConnButton::Ping, false);
  view_.EnableButton(ConnButton::Protocol, false);
  view_.EnableButton(ConnButton::Route, false);
  SetStatusText("str_connecting");
  view_.LockNodeList(true);
}

void ConnectionControl::Attach(Connector* c) {
  // A connector already in attached_ is skipped, so each one is attached, and later detached, once
  // however many attempts use it.
  if (std::find(attached_.begin(), attached_.end(), c) != attached_.end()) return;
  c->Attach(this);
  attached_.push_back(c);
}

void ConnectionControl::DetachFromConnectors() {
  for (Connector* c : attached_) c->Detach(this);
  attached_.clear();
  // Events queued before detaching are dropped together with the queue.
  std::lock_guard<std::mutex> hold(queueLock_);
  queue_.clear();
}

// ---- outcomes ----

void ConnectionControl::OnConnected() {
  view_.EnableButton(ConnButton::Connect, true);
  view_.SetConnectButtonText(L("str_disconnected_btn"));
  view_.SetTrayIcon(kTrayIconConnected);
  SetStatusText("str_connect_ok");
  view_.ShowBalloon(L("str_connect_ok") + "[" + attemptRow_.nasname + "]", system_.HideOnConnect());
  // A success resets the reconnect count and ends any AUTO walk on the protocol that worked.
  reconnectCount_ = 0;
  autoNextIndex_ = 0;
  autoInProgress_ = false;
}

void ConnectionControl::AfterAttemptEnded() {
  view_.LockNodeList(false);
  view_.SetConnectButtonText(L("btn_connect"));
  view_.EnableButton(ConnButton::Connect, true);
  view_.EnableButton(ConnButton::Protocol, true);
  view_.EnableButton(ConnButton::Route, true);
  if (!view_.LatencyPassRunning()) view_.EnableButton(ConnButton::Ping, true);
  SetStatusText("str_un_connected");
  view_.SetConnectedNodeName("");
}

void ConnectionControl::StartReconnectTimer() {
  if (!system_.ReconnectOn()) return;
  // The count rises on every call, even when no timer is armed, so only calls made at 0 or 1 arm
  // it.
  if (reconnectCount_ <= 1) {
    view_.SetTimer(TIMER_RECONNECT, kReconnectDelayMs);
    reconnectTimerRunning_ = true;
  }
  ++reconnectCount_;
}

void ConnectionControl::OnConnectFailed(const std::string& failureText) {
  AfterAttemptEnded();
  ShowErrorText(failureText);
  view_.SetTrayIcon(kTrayIconIdle);
  // An automatic reconnect that fails is tried again, within the same limit
  // as the drops: at most two automatic attempts until one succeeds.
  if (attemptIsReconnect_) StartReconnectTimer();
  // The walk tries the offered protocols in order on the attempt's row. When autoNextIndex_
  // reaches the end, it stops without another attempt.
  if (!manualProtocol_ && autoInProgress_) {
    if (autoNextIndex_ < static_cast<int>(offeredProtocols_.size())) {
      OnProtocolNotify(offeredProtocols_[autoNextIndex_], ProtocolSender::MenuButton);
      ++autoNextIndex_;
      // The walk belongs to the node it started on.
      ConnectRow(attemptRowIndex_, attemptRow_, false);
    } else {
      autoNextIndex_ = 0;
      autoInProgress_ = false;
    }
  }
}

void ConnectionControl::OnDisconnected(bool broken) {
  AfterAttemptEnded();
  // Only a broken link arms a reconnect and shows the break balloon.
  if (broken) StartReconnectTimer();
  view_.SetTrayIcon(kTrayIconIdle);
  if (broken) view_.ShowBalloon(L("str_connect_break"), false);
  // A requested disconnect ends any walk and, unless the protocol was chosen by hand, sends an
  // AUTO notice. As a SettingsButton notice, it keeps currentProtocolName_.
  if (!broken && !manualProtocol_) {
    if (autoInProgress_) {
      autoNextIndex_ = 0;
      autoInProgress_ = false;
    }
    OnProtocolNotify(kAutoName, ProtocolSender::SettingsButton);
  }
}

void ConnectionControl::OnTimer(int timerId) {
  if (timerId != TIMER_RECONNECT) return;
  // The timer is killed first so that it fires only once. A tick after a manual connect or
  // PrepareExit has cleared the flag does nothing.
  view_.KillTimer(TIMER_RECONNECT);
  if (!reconnectTimerRunning_) return;
  reconnectTimerRunning_ = false;
  // When a connection is already up or being made, the pending reconnect is dropped, not
  // postponed.
  if (Busy()) return;
  ConnectSelectedNode(true);
}

bool ConnectionControl::PrepareExit() {
  autoInProgress_ = false;
  autoNextIndex_ = 0;
  // At 2, a drop or failed reconnect reported during shutdown does not arm the timer.
  reconnectCount_ = 2;
  if (reconnectTimerRunning_) {
    view_.KillTimer(TIMER_RECONNECT);
    reconnectTimerRunning_ = false;
  }
  if (!Busy()) return false;
  connector_->Disconnect();
  view_.EnableButton(ConnButton::Connect, false);
  return true;
}

// ---- events ----

void ConnectionControl::Update(StateSubject* subject) {
  {
    std::lock_guard<std::mutex> hold(queueLock_);
    // The event code and text are copied during the worker's call, so the UI thread later sees
    // them as they were at this Update.
    queue_.push_back({subject, subject->event, subject->text});
  }
  view_.PostVpnEvent();
}

void ConnectionControl::DeliverVpnEvents() {
  while (true) {
    QueuedEvent ev;
    {
      std::lock_guard<std::mutex> hold(queueLock_);
      if (queue_.empty()) return;
      // Each event is taken out under the lock and handled after the lock is released. This way a
      // handler that starts a new attempt does not hold queueLock_ while a connector runs.
      ev = std::move(queue_.front());
      queue_.pop_front();
    }
    if (connector_ == nullptr || ev.subject != static_cast<StateSubject*>(connector_)) continue;
    switch (ev.event) {
      // EV_DISCONNECTED is passed as not broken and EV_DROPPED as broken, which decides between a
      // reconnect and the return to AUTO.
      case EV_DISCONNECTED: OnDisconnected(false); break;
      case EV_PROGRESS:
      case EV_DISCONNECTING: SetStatusText(ev.text); break;
      // A failure's text is a language id, looked up here. Progress and disconnecting texts go
      // through SetStatusText, which keeps the id.
      case EV_FAILED: OnConnectFailed(L(ev.text)); break;
      case EV_CONNECTED: OnConnected(); break;
      case EV_DROPPED: OnDisconnected(true); break;
      default: break;
    }
  }
}
