// Entry point of the client.
#include <string>

#include "account/login_client.h"
#include "mainwnd/main_window.h"
#include "platform/instance_windows.h"
#include "platform/process_setup.h"
#include "platform/web_page.h"
#include "routing/ipsec_policy.h"
#include "settings/setting_store.h"
#include "shell/app/app.h"
#include "shell/paths.h"
#include "ui/core/backend.h"
#include "ui/core/platform_backend.h"
#include "ui/skin/skin_package.h"
#include "update_check/auto_updater.h"
#include "update_check/update_checker.h"
#include "vpn/connector_registry.h"
#include "windows/login_frame.h"
#include "windows/pop_wnd.h"

namespace {

// The sign-in window hands the account reply to the main window through
// this.
const MainWindowOpener kOpenMainWindow = [](const std::string& accountReply) {
  return OpenMainWindow(accountReply) != nullptr;
};

bool OpenFirstWindow() {
  // Without a display there is nothing to show; the log says why.
  if (!ui::HasBackend()) return false;
  CAutoUpdater::Actions actions;
  actions.openSignIn = [] {
    // With no window left the loop would wait for ever.
    if (!CLoginFrame::Open(kOpenMainWindow, TheLoginClient(), platform::OpenWebPage)) {
      ui::PostQuitMessage(0);
    }
  };
  return CAutoUpdater::Open(TheUpdateChecker(), std::move(actions)) != nullptr;
}

}  // namespace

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
  hooks.openFirstWindow = OpenFirstWindow;
  // A second copy brings this platform's windows of the first one forward.
  platform::InstallInstanceWindows(ui::CreatePlatformInstanceWindows());
  NoticePageOpener() = platform::OpenWebPage;
  hooks.runMessageLoop = [] { ui::MessageLoop(); };
  // Each connector's Destroy stops its child and waits for its own workers
  // before it frees anything, so no connect thread outlives its connector.
  // The sign-in client and the update checker live until the process ends.
  hooks.releaseGlobals.push_back(DestroyConnectors);
  const int code = VolanMain();
  // Workers may still run (a sign-in, a probe): end without the run-time
  // library's exit, which would release what they use under them.
  SaveProcessSettings();
  platform::EndProcess(code);
}
