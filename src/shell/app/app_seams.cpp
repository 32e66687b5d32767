// The seams of the start-up sequence, apart from VolanMain so that tests of
// them do not carry the process-wide settings store.
#include "platform/instance_windows.h"
#include "shell/app/app.h"

AppHooks& AppSeams() {
  static AppHooks& hooks = *new AppHooks;
  return hooks;
}

void BringOtherInstanceForward(platform::InstanceWindows& windows) {
  const platform::ForeignWindow login = windows.Find("LoginFrame");
  const platform::ForeignWindow main = windows.Find("VolanFrame");
  const platform::ForeignWindow shaped = windows.Find("__IrregularWindowClass");
  if (main) {
    windows.ShowNormal(main);
    if (shaped) windows.ShowNormal(shaped);
    windows.BringToFront(main);
  } else if (login) {
    windows.ShowNormal(login);
    windows.BringToFront(login);
  }
}

void ReleaseGlobals() {
  for (const std::function<void()>& release : AppSeams().releaseGlobals) {
    if (release) release();
  }
}
