#include <windows.h>

#include <string>

#include "platform/win/wide.h"
#include "test_child.h"

void IgnoreStopSignal() {}

void WaitForStop(const std::string& name) {
  HANDLE h = CreateEventW(nullptr, TRUE, FALSE, platform::win::Widen(name).c_str());
  if (!h) return;
  WaitForSingleObject(h, INFINITE);
  CloseHandle(h);
}

bool StdinIsTerminal() { return false; }
std::string OpenDescriptors() { return ""; }
bool OwnSession() { return true; }
