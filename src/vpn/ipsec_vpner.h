#pragma once
// The IKEv2 connector, shown as "IPSEC". Only on systems from Vista on: on
// older ones Connect and Disconnect do nothing at all. On supported systems
// the service's CA certificate is added to the trusted roots at creation, so
// the dialer accepts the servers' certificates.
//
// Threads: as BaseVpner; constructed on the UI thread.
#include <memory>

#include "vpn/base_vpner.h"

class IpsecVpner : public BaseVpner {
 public:
  // osSupported: whether this system has the protocol (IsVistaOrLater).
  explicit IpsecVpner(bool osSupported);
  // With a given dialer (tests).
  IpsecVpner(bool osSupported, std::unique_ptr<platform::Dialer> dialer);

  void Connect() override;
  void Disconnect() override;

  bool osSupported;

 protected:
  IpsecVpner(bool osSupported, int vpnType, std::unique_ptr<platform::Dialer> dialer);
};
