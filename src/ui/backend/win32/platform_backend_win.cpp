#include "ui/core/platform_backend.h"

#include "ui/backend/win32/win32_backend_win.h"

namespace ui {

std::unique_ptr<Backend> CreatePlatformBackend(std::string* error) {
  return Win32Backend::Create(error);
}

// FindWindowW and ShowWindow reach another process's windows directly.
std::unique_ptr<platform::InstanceWindows> CreatePlatformInstanceWindows() { return nullptr; }

}  // namespace ui
