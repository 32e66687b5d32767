/*
 * Builds the hosts-file path from the Windows system directory by appending drivers\etc\hosts, and
 * gives nullopt when that directory cannot be read whole.
 */
#include <windows.h>

#include "platform/hosts_path.h"
#include "platform/win/wide.h"

namespace platform {

std::optional<std::string> SystemHostsFile() {
  wchar_t dir[MAX_PATH];
  UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  // A return of 0 is a failure, and a value of MAX_PATH or more is the size the buffer would need,
  // so the directory did not fit.
  if (n == 0 || n >= MAX_PATH) return std::nullopt;
  return win::Narrow(std::wstring_view(dir, n)) + "\\drivers\\etc\\hosts";
}

}  // namespace platform
