/*
 * Answers platform queries through Win32 calls: the system locale, the OS version, WOW64 status, a
 * Wine check, debugger output and the local clock. The functions share no state. WOW64 and Wine
 * are detected by looking up exports at run time, so a missing export is an answer rather than a
 * load failure.
 */
#include "platform/system_info.h"
#include "platform/win/wide.h"

#include <windows.h>

namespace platform {

std::uint32_t SystemDefaultLocaleId() { return GetSystemDefaultLCID(); }

OsVersion GetOsVersion() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  // A failed query returns a value-initialized OsVersion.
  if (!GetVersionExW(&info)) return {};
  return OsVersion{info.dwMajorVersion, info.dwMinorVersion};
}

Wow64 QueryWow64() {
  using Fn = BOOL(WINAPI*)(HANDLE, PBOOL);
  HMODULE kernel = GetModuleHandleW(L"kernel32");
  auto fn = kernel ? reinterpret_cast<Fn>(
                         reinterpret_cast<void*>(GetProcAddress(kernel, "IsWow64Process")))
                   : nullptr;
  if (!fn) return Wow64::Unavailable;
  BOOL wow = FALSE;
  if (!fn(GetCurrentProcess(), &wow)) return Wow64::CallFailed;
  return wow ? Wow64::Yes : Wow64::No;
}

bool RunningUnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

void DebugOutput(std::string_view text) { OutputDebugStringW(win::Widen(text).c_str()); }

LocalDateTime LocalNow() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  return LocalDateTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

}  // namespace platform
