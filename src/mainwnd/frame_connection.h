#pragma once
// What the main window asks of its connection side (protocol and route
// choice, the connect button, the connector's events). The window keeps the
// node list and the tray; the connection side keeps the connector and its
// state. One object per main window, owned by it.
//
// Threads: UI thread of the main window only; connector events reach it
// through the window's WM_VPN_EVENT.
#include <string>
#include <vector>

#include "ui/core/notify.h"

class FrameConnection {
 public:
  virtual ~FrameConnection() = default;
  // A connection is up or being made (the list is locked, no probes).
  virtual bool Busy() const = 0;
  // The connector reports the connected state.
  virtual bool Connected() const = 0;
  virtual void OnConnectClick() = 0;
  // The user's row (the window's selected row) changed while not busy.
  virtual void OnNodeSelected() = 0;
  // The list's selection changed without a user choice (tab change: -1;
  // unlock or a rebuilt connected row: that row).
  virtual void SelectionChanged(int rowIndex) = 0;
  // Protocol, route and timer notifications; true when taken.
  virtual bool OnNotify(ui::NotifyMsg& msg) = 0;
  // WM_VPN_EVENT: the connector events queued since the last one.
  virtual void OnVpnEvent() = 0;
  // The exit path: no more reconnects or AUTO steps; disconnect. True when
  // the caller must wait until Connected() turns false.
  virtual bool BeginExit() = 0;
  // A tab without nodes while idle: no protocol, no route mode.
  virtual void ClearChoice() = 0;
  // "curtype" and "curmode" show the current choice again.
  virtual void ShowChoice() = 0;
  // "vpnstate" shows the remembered status again (after a language change).
  virtual void ShowStatusAgain() = 0;
  // Set by the notice check when the paid period ends within 72 hours.
  virtual void SetExpiryReminderFlag(bool on) = 0;
  // What the choosers open with.
  virtual std::string CurrentProtocolName() const = 0;
  virtual std::vector<std::string> OfferedProtocols() const = 0;
  virtual int RouteMode() const = 0;
};
