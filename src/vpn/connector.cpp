/*
 * Logic every connector shares: protocol display names, the server for the next connection, state
 * reports with their notification, and the shutdown order.
 */
#include "vpn/connector.h"

const char* VpnTypeName(int vpnType) {
  static const char* const kNames[] = {"PPTP",      "L2TP",  "OVPN-UDP", "OVPN-TCP", "OVPN-UDP+",
                                       "OVPN-TCP+", "IPSEC", "SSTP",     "NULL"};
  // Nine names, indexes 0..8, so 9 or -1 gives "".
  return vpnType >= 0 && vpnType <= 8 ? kNames[vpnType] : "";
}

void Connector::SetServer(int route, int vpn, const std::string& address,
                          const std::string& port) {
  routeType = route;
  vpnType = vpn;
  serverAddress = address;
  servicePort = port;
}

void Connector::SetState(int newState, int ev, const std::string& txt) {
  std::lock_guard<std::recursive_mutex> serial(NotifyLock());
  state = newState;
  Notify(ev, txt, 0, std::string());
}

void Connector::Shutdown() {
  // Detaching first means the reports of the workers being stopped reach no window.
  DetachAll();
  StopForShutdown();
  workers_.WaitAll();
}
