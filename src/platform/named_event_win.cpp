/*
 * Opens another process's named event by name, sets it and closes the handle at once. Failing to
 * open means nobody created that event.
 */
#include "platform/named_event.h"

#include <windows.h>

#include "platform/win/wide.h"

namespace platform {

bool SignalNamedEvent(const std::string& name) {
  HANDLE h = OpenEventW(EVENT_ALL_ACCESS, TRUE, win::Widen(name).c_str());
  if (!h) return false;
  bool ok = SetEvent(h) != 0;
  CloseHandle(h);
  return ok;
}

}  // namespace platform
