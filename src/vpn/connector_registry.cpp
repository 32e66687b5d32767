/*
 * Keeps at most one connector per registry key in a mutex-guarded map, created on first request
 * and torn down together by DestroyConnectors.
 */
#include "vpn/connector_registry.h"

#include <map>
#include <mutex>
#include <new>

#include "vpn/base_vpner.h"
#include "vpn/connector_factory.h"

namespace {

// Allocated and never freed, so the lock and the map outlive static destruction at exit.
std::mutex& g_lock = *new std::mutex;
std::map<int, Connector*>& g_connectors = *new std::map<int, Connector*>;

}  // namespace

int ConnectorKey(int vpnType) {
  switch (vpnType) {
    case VPN_PPTP:
    case VPN_L2TP:
      return 0;
    case VPN_OVPN_UDP:
    case VPN_OVPN_TCP:
    case VPN_OVPN_UDP_PLUS:
    case VPN_OVPN_TCP_PLUS:
      return 1;
    case VPN_IPSEC:
      return 2;
    case VPN_SSTP:
      return 3;
    default:
      return -1;
  }
}

Connector* CreateConnector(int vpnType) {
  int key = ConnectorKey(vpnType);
  // For example, VPN_NULL (8) maps to -1 and gets no connector and no map entry.
  if (key < 0) return nullptr;
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = g_connectors.find(key);
  // A null entry (creation failed earlier) is tried again rather than handed
  // out as null for the rest of the run.
  if (it != g_connectors.end() && it->second) {
    MakeCurrentConnector(key, it->second);
    return it->second;
  }
  Connector* made = NewConnector(key);
  g_connectors[key] = made;
  return made;
}

void DestroyConnectors() {
  std::map<int, Connector*> all;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    // Swapping the map out under the lock lets each Destroy, which waits for its workers, run
    // without holding g_lock.
    all.swap(g_connectors);
  }
  for (auto& [key, c] : all)
    if (c) c->Destroy();
}
