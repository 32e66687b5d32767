#include "platform/process_info.h"
#include "platform/fs.h"
#include "platform/win/wide.h"

#include <windows.h>

namespace platform {

char DirSeparator() { return '\\'; }

std::string ModuleFileName() {
  // 4096 characters, as the folders are derived from it.
  wchar_t buf[4096];
  DWORD n = GetModuleFileNameW(nullptr, buf, 4096);
  return win::Narrow(std::wstring_view(buf, n));
}

}  // namespace platform
