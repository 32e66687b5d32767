// Entry point of the client.
#include <string>

#include "routing/ipsec_policy.h"
#include "shell/app.h"
#include "shell/log.h"
#include "shell/paths.h"
#include "ui/core/platform_backend.h"
#include "ui/skin/skin_package.h"
#include "vpn/connector_registry.h"

int main() {
  // The windows, UI library and service objects install their seams in
  // AppSeams() here as they arrive.
  AppHooks& hooks = AppSeams();
  hooks.repairBindingOrder = RepairBindingOrder;
  hooks.checkIpsecPolicy = InitIpsecPolicy;
  hooks.startUi = [] {
    // The windows need this platform's back end; without a display the
    // program still runs its service side, and says why it has no windows.
    std::string error;
    if (auto backend = ui::CreatePlatformBackend(&error)) {
      ui::SetBackend(std::move(backend));
    } else {
      WriteLog("no windows: " + error);
    }
    // A missing skin is not fatal: windows without layouts come up empty.
    ui::InstallSkin(ExeDir(), &error);
  };
  hooks.releaseGlobals.push_back(DestroyConnectors);
  return VolanMain();
}
