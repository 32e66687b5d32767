#pragma once
// The SSTP connector; shares IpsecVpner's system gate.
//
// Threads: as BaseVpner.
#include "vpn/ipsec_vpner.h"

class SstpVpner : public IpsecVpner {
 public:
  explicit SstpVpner(bool osSupported) : IpsecVpner(osSupported, VPN_SSTP) {}
};
