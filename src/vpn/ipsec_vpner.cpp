#include "vpn/ipsec_vpner.h"

IpsecVpner::IpsecVpner(bool supported) : IpsecVpner(supported, VPN_IPSEC) {}

IpsecVpner::IpsecVpner(bool supported, int type) : osSupported(supported) {
  vpnType = type;
  // The CA certificate import for these servers comes with the dialer back end.
}

void IpsecVpner::Connect() {
  if (osSupported) BaseVpner::Connect();
}

void IpsecVpner::Disconnect() {
  if (osSupported) BaseVpner::Disconnect();
}
