#pragma once
// The abstract connector: one per tunnel kind, reused for every connection of
// that kind. Connect and Disconnect return at once; the work runs on detached
// worker threads and every outcome arrives as a notification through
// SetState.
//
// Threads: SetServer, Connect and Disconnect on the UI thread; SetState on the
// connector's worker threads; `state` may be read from any thread.
#include <atomic>
#include <string>

#include "vpn/state_subject.h"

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
  void SetState(int state, int event, const std::string& text);

  int vpnType = VPN_NULL;
  int routeType = 4;
  std::string serverAddress;
  std::string servicePort;
  std::atomic<int> state{STATE_IDLE};

 protected:
  Connector() = default;
  virtual ~Connector() = default;
};
