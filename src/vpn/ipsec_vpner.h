#pragma once
// The IKEv2 connector, shown as "IPSEC". Only on systems from Vista on: on
// older ones Connect and Disconnect do nothing at all.
//
// Threads: as BaseVpner.
#include "vpn/base_vpner.h"

class IpsecVpner : public BaseVpner {
 public:
  // osSupported: whether this system has the protocol (IsVistaOrLater).
  explicit IpsecVpner(bool osSupported);

  void Connect() override;
  void Disconnect() override;

  bool osSupported;

 protected:
  IpsecVpner(bool osSupported, int vpnType);
};
