/*
 * Opens an address that passes IsWebAddress with ShellExecuteW; a value above 32 means the shell
 * accepted it.
 */
#include <windows.h>
#include <shellapi.h>

#include "platform/web_page.h"
#include "platform/win/wide.h"

namespace platform {

bool OpenWebPage(const std::string& url) {
  if (!IsWebAddress(url)) return false;
  HINSTANCE h = ShellExecuteW(nullptr, L"open", win::Widen(url).c_str(), nullptr, nullptr,
                              SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(h) > 32;
}

}  // namespace platform
