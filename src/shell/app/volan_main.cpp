// Entry point of the client.
#include <string>

#include "routing/ipsec_policy.h"
#include "shell/app/app.h"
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
  hooks.startUi = []() -> std::string {
    // The windows need this platform's back end; without a display the
    // program still runs its service side, and the log says why it has no
    // windows.
    std::string problem;
    std::string error;
    if (auto backend = ui::CreatePlatformBackend(&error)) {
      ui::SetBackend(std::move(backend));
    } else {
      problem = "没有窗口:" + error;
    }
    // A missing skin is not fatal: windows without layouts come up empty.
    error.clear();
    if (!ui::InstallSkin(ExeDir(), &error)) {
      if (!problem.empty()) problem += "; ";
      problem += "加载皮肤失败:" + error;
    }
    return problem;
  };
  // Each connector's Destroy stops its child and waits for its own workers
  // before it frees anything, so no connect thread outlives its connector.
  // The sign-in client and the update checker live until the process ends.
  hooks.releaseGlobals.push_back(DestroyConnectors);
  return VolanMain();
}
