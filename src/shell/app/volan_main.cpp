// Entry point of the client.
#include <string>

#include "routing/ipsec_policy.h"
#include "shell/app/app.h"
#include "ui/skin_package.h"

int main() {
  // The windows, UI library and service objects install their seams in
  // AppSeams() here as they arrive.
  AppHooks& hooks = AppSeams();
  hooks.repairBindingOrder = RepairBindingOrder;
  hooks.checkIpsecPolicy = InitIpsecPolicy;
  hooks.startUi = []() -> std::string {
    // A missing skin is not fatal: windows without layouts come up empty.
    std::string error;
    if (ui::InstallSkin(&error)) return "";
    return "加载皮肤失败:" + error;
  };
  // The connectors, the sign-in client and the update checker are not
  // released: a connect, sign-in or check thread may outlive the loop, so
  // they live until the process ends.
  return VolanMain();
}
