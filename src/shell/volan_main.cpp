// Entry point of the client.
#include "routing/ipsec_policy.h"
#include "shell/app.h"
#include "vpn/connector_registry.h"

int main() {
  // The windows, UI library and service objects install their seams in
  // AppSeams() here as they arrive.
  AppHooks& hooks = AppSeams();
  hooks.repairBindingOrder = RepairBindingOrder;
  hooks.checkIpsecPolicy = InitIpsecPolicy;
  hooks.releaseGlobals.push_back(DestroyConnectors);
  return VolanMain();
}
