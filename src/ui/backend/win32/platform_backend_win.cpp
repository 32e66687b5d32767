#include "ui/core/platform_backend.h"

namespace ui {

std::unique_ptr<Backend> CreatePlatformBackend(std::string* error) {
  // The Win32 back end (HWND hosts, GDI+ canvas, Shell_NotifyIcon tray,
  // IWebBrowser2 panes) is not built yet: the program runs without windows.
  if (error) *error = "this build has no Win32 window back end";
  return nullptr;
}

}  // namespace ui
