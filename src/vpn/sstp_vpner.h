#pragma once
// The SSTP connector; shares IpsecVpner's system gate and certificate import.
//
// Threads: as BaseVpner.
#include <memory>

#include "shell/paths.h"
#include "vpn/ipsec_vpner.h"

class SstpVpner : public IpsecVpner {
 public:
  explicit SstpVpner(bool osSupported)
      : IpsecVpner(osSupported, VPN_SSTP, platform::MakeDialer(ExeDir())) {}
  SstpVpner(bool osSupported, std::unique_ptr<platform::Dialer> dialer)
      : IpsecVpner(osSupported, VPN_SSTP, std::move(dialer)) {}
};
