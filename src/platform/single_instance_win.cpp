#include "platform/single_instance.h"
#include "platform/win/wide.h"

#include <windows.h>

namespace platform {

InstanceLock AcquireInstanceLock(std::string_view name) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, win::Widen(name).c_str());
  if (!mutex) return InstanceLock::Failed;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return InstanceLock::HeldElsewhere;
  }
  // The handle stays open: the mutex lives as long as this process.
  return InstanceLock::Acquired;
}

}  // namespace platform
