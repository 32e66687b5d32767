/*
 * Builds the connector for a registry key and marks a handed-out connector as the current one of
 * its class.
 */
#include "vpn/connector_factory.h"

#include <new>

#include "shell/environment.h"
#include "vpn/base_vpner.h"
#include "vpn/ipsec_vpner.h"
#include "vpn/open_vpner.h"
#include "vpn/sstp_vpner.h"

Connector* NewConnector(int key) {
  switch (key) {
    case 0:
      return new (std::nothrow) BaseVpner();
    case 1:
      return new (std::nothrow) OpenVpner();
    case 2:
      // The IKEv2 and SSTP connectors learn at construction whether the system supports them.
      return new (std::nothrow) IpsecVpner(IsVistaOrLater());
    case 3:
      return new (std::nothrow) SstpVpner(IsVistaOrLater());
    default:
      return nullptr;
  }
}

void MakeCurrentConnector(int key, Connector* c) {
  if (key == 1) {
    OpenVpner::s_pInstance = static_cast<OpenVpner*>(c);
    return;
  }
  // Every key but 1, out-of-range ones included, lands in BaseVpner's slot.
  BaseVpner::s_pInstance = static_cast<BaseVpner*>(c);
}
