#include <windows.h>

#include "platform/os_version.h"

namespace platform {

bool IsVistaOrLater() {
  OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof v;
  // Newer systems may report an older version to unmanifested programs, but
  // never one below 6.
  if (!GetVersionExW(&v)) return true;
  return v.dwMajorVersion >= 6;
}

}  // namespace platform
