/*
 * Builds the IKEv2 connector on BaseVpner's dialing and makes Connect and Disconnect depend on the
 * system-support flag.
 */
#include "vpn/ipsec_vpner.h"

#include "shell/paths.h"

IpsecVpner::IpsecVpner(bool supported)
    : IpsecVpner(supported, VPN_IPSEC, platform::MakeDialer(ExeDir())) {}

IpsecVpner::IpsecVpner(bool supported, std::unique_ptr<platform::Dialer> dialer)
    : IpsecVpner(supported, VPN_IPSEC, std::move(dialer)) {}

// Protected, so only this class or a subclass can pick another protocol number here.
IpsecVpner::IpsecVpner(bool supported, int type, std::unique_ptr<platform::Dialer> dialer)
    : BaseVpner(std::move(dialer)), osSupported(supported) {
  vpnType = type;
  // A failed import only shows later, as a failed dial.
  if (osSupported) ImportCaCertificate();
}

void IpsecVpner::Connect() {
  // On an unsupported system this returns without any report.
  if (osSupported) BaseVpner::Connect();
}

void IpsecVpner::Disconnect() {
  if (osSupported) BaseVpner::Disconnect();
}
