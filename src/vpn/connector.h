#pragma once
// The abstract connector: one per tunnel kind, reused for every connection of
// that kind. Connect and Disconnect return at once; the work runs on detached
// worker threads and every outcome arrives as a notification through
// SetState.
//
// Threads: SetServer, Connect and Disconnect on the UI thread; SetState on the
// connector's worker threads; `state` may be read from any thread.
//
// Lifetime: the registry owns a connector until Destroy. Every thread a
// connector runs is started through StartWorker, and Destroy frees the object
// only after all of them returned (Shutdown), so no worker ever touches a
// freed connector.
#include <atomic>
#include <functional>
#include <string>

#include "shell/state_subject.h"
#include "vpn/connector_workers.h"

// Protocol numbers.
enum : int {
  VPN_PPTP = 0,
  VPN_L2TP = 1,
  VPN_OVPN_UDP = 2,
  VPN_OVPN_TCP = 3,
  VPN_OVPN_UDP_PLUS = 4,
  VPN_OVPN_TCP_PLUS = 5,
  VPN_IPSEC = 6,
  VPN_SSTP = 7,
  VPN_NULL = 8,
};

// The display name of a protocol number ("PPTP" … "SSTP", "NULL" for 8);
// empty for numbers outside 0..8.
const char* VpnTypeName(int vpnType);

class Connector : public StateSubject {
 public:
  // Runs the object's full destruction and frees it.
  virtual void Destroy() = 0;
  // Starts a connection attempt on a new worker thread.
  virtual void Connect() = 0;
  // Starts the tear-down on a new worker thread.
  virtual void Disconnect() = 0;

  void SetServer(int routeType, int vpnType, const std::string& serverAddress,
                 const std::string& servicePort);
  // Stores the state first, so an observer reading `state` sees the new one.
  // State and notification are one step under NotifyLock: two workers
  // reporting at once never leave the state of one with the event of the
  // other.
  void SetState(int state, int event, const std::string& text);

  // Worker threads still running (tests, shutdown).
  int RunningWorkers() { return workers_.Running(); }

  int vpnType = VPN_NULL;
  int routeType = 4;
  std::string serverAddress;
  std::string servicePort;
  std::atomic<int> state{STATE_IDLE};

 protected:
  Connector() = default;
  virtual ~Connector() = default;

  // Starts `body` on a detached worker thread counted for Shutdown; false
  // when no thread could be made.
  bool StartWorker(std::function<void()> body) { return workers_.Start(std::move(body)); }
  // The first half of Destroy: detaches every observer (the windows may be
  // gone already; nothing is reported to them any more), calls
  // StopForShutdown, then waits for every worker to return. Not from a worker.
  void Shutdown();
  // Makes the running workers end within a bounded time (stops the child
  // they wait for, hangs up). Called once by Shutdown.
  virtual void StopForShutdown() {}

 private:
  ConnectorWorkers workers_;
};
