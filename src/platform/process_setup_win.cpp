/*
 * Windows versions of the start-up and end steps, calling the COM and process-exit functions
 * directly.
 */
#include <cstdio>
#include "platform/process_setup.h"

#include <objbase.h>
#include <windows.h>

namespace platform {

void EnableDpiAwareness() {
  HMODULE user32 = LoadLibraryW(L"user32.dll");
  if (!user32) return;
  using SetAware = BOOL(WINAPI*)();
  if (auto fn = reinterpret_cast<SetAware>(
          reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDPIAware")))) {
    fn();
  }
  // Freed right after the call; the function pointer is not kept.
  FreeLibrary(user32);
}

bool RestartCom() {
  CoUninitialize();
  return SUCCEEDED(CoInitialize(nullptr));
}

void StopCom() { CoUninitialize(); }

void EndProcess(int code) {
  std::fflush(nullptr);
  ExitProcess(static_cast<UINT>(code));
}

}  // namespace platform
