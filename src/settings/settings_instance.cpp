// The process-wide settings store. It lives in its own file so that only
// programs that use Settings() carry the load-before-main / save-after-main
// object (tests of the store itself never touch the working directory's
// config folder).
#include <string>

#include "platform/fs.h"
#include "settings/setting_store.h"

namespace {
struct ProcessSettings {
  SettingStore store;
  // Relative on purpose: the store reads the folder the program was started
  // in. Needs no other start-up step (paths are not derived yet).
  ProcessSettings()
      : store(std::string("config") + platform::DirSeparator() + "config.ini") {
    store.Load();
  }
  ~ProcessSettings() { SaveOnce(); }
  void SaveOnce() {
    if (saved) return;
    saved = true;
    store.Save();
    store.Clear();
  }
  bool saved = false;
};

ProcessSettings& Instance() {
  static ProcessSettings instance;
  return instance;
}

// Loads the store before main runs.
[[maybe_unused]] const bool g_loadedBeforeMain = (Instance(), true);
}  // namespace

SettingStore& Settings() { return Instance().store; }

void SaveProcessSettings() { Instance().SaveOnce(); }
