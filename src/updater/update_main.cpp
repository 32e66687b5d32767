// Entry point of the update program: started by the client with its
// language code, fetches the files of config/update.ini into the program
// folder, then starts the client again ("完成") or drops the list ("取消").
#include <string>

#include "platform/fs.h"
#include "platform/process_info.h"
#include "ui/core/backend.h"
#include "ui/core/platform_backend.h"
#include "ui/skin/skin_package.h"
#include "updater/form1.h"
#include "updater/profile_section.h"
#include "updater/update_window.h"

namespace {

std::string ProgramDir() {
  const std::string self = platform::ModuleFileName();
  const size_t cut = self.find_last_of(platform::DirSeparator());
  return cut == std::string::npos ? std::string() : self.substr(0, cut + 1);
}

}  // namespace

int main(int argc, char** argv) {
  // The argument is not used, but anything other than one of the client's
  // language codes means something else started this program: do nothing.
  if (argc > 2 || (argc == 2 && !IsKnownLanguageCode(argv[1]))) return 2;
  const std::string dir = ProgramDir();
  if (dir.empty()) return 1;
  // No work list: end at once, no window, no message.
  const char sep = platform::DirSeparator();
  if (!platform::PathExists(dir + "config" + sep + "update.ini")) return 0;

  std::string error;
  auto backend = ui::CreatePlatformBackend(&error);
  if (!backend) return 1;  // no display: nothing can be shown or confirmed
  ui::SetBackend(std::move(backend));
  // Without the skin the window comes up empty but still works.
  ui::InstallSkin(dir, &error);

  // The window outlives the logic: Form1's end waits for its transfer, whose
  // events are posted to the window.
  UpdateWindow window;
  Form1 form(dir, window, window);
  window.SetForm(&form);
  if (!window.CreateFrame()) return 1;
  window.ShowWindow(true, true);
  if (!form.Load()) return 0;  // the list went away meanwhile
  ui::MessageLoop();
  return 0;
}
