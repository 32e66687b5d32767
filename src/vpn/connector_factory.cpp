#include "vpn/connector_factory.h"

#include <new>

#include "platform/system_info.h"
#include "vpn/base_vpner.h"
#include "vpn/ipsec_vpner.h"
#include "vpn/open_vpner.h"
#include "vpn/sstp_vpner.h"

namespace {

// IKEv2 and SSTP came with Vista (version 6).
bool VistaOrLater() { return platform::GetOsVersion().major > 5; }

}  // namespace

Connector* NewConnector(int key) {
  switch (key) {
    case 0:
      return new (std::nothrow) BaseVpner();
    case 1:
      return new (std::nothrow) OpenVpner();
    case 2:
      return new (std::nothrow) IpsecVpner(VistaOrLater());
    case 3:
      return new (std::nothrow) SstpVpner(VistaOrLater());
    default:
      return nullptr;
  }
}

void MakeCurrentConnector(int key, Connector* c) {
  if (key == 1) {
    OpenVpner::s_pInstance = static_cast<OpenVpner*>(c);
    return;
  }
  BaseVpner::s_pInstance = static_cast<BaseVpner*>(c);
}
