#include "shell/app/app.h"

#include "platform/instance_windows.h"
#include "platform/process_setup.h"
#include "platform/single_instance.h"
#include "settings/setting_store.h"
#include "shell/environment.h"
#include "shell/language.h"
#include "shell/log.h"
#include "shell/paths.h"

int VolanMain() {
  const AppHooks& hooks = AppSeams();

  switch (platform::AcquireInstanceLock("SINGLE_INSTANCE_KEYWORD")) {
    case platform::InstanceLock::Failed:
      return 0;
    case platform::InstanceLock::HeldElsewhere:
      BringOtherInstanceForward(platform::CurrentInstanceWindows());
      return 0;
    case platform::InstanceLock::Acquired:
      break;
  }

  InitPaths();
  if (!IsVistaOrLater() && hooks.repairBindingOrder) hooks.repairBindingOrder();
  platform::EnableDpiAwareness();
  std::string uiProblem;
  if (hooks.startUi) uiProblem = hooks.startUi();
  if (!platform::RestartCom()) return 0;

  InitEnvironment(hooks.checkIpsecPolicy);
  if (!uiProblem.empty()) WriteLog(uiProblem);
  // The store was loaded before the language was first written to a new
  // config.ini; without this its empty field would wipe that choice at exit.
  if (Settings().Language().empty() && !CurrentLanguage().empty()) {
    Settings().SetLanguage(CurrentLanguage());
  }
  // The store was loaded before the log started.
  if (!Settings().LoadNote().empty()) WriteLog(Settings().LoadNote());

  if (hooks.openFirstWindow) {
    if (!hooks.openFirstWindow()) return 0;
    if (hooks.runMessageLoop) hooks.runMessageLoop();
  }

  ReleaseGlobals();
  platform::StopCom();
  return 0;
}
