/*
 * The Windows side of the test child: a stop request is the named, manual-reset, initially unset
 * event that PrepareStop creates, and WaitForStop blocks on it and then closes it. Windows has no
 * stop signal or session to report, so those helpers give fixed answers.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include <string>

#include "platform/win/wide.h"
#include "test_child.h"

void IgnoreStopSignal() {}

namespace {
HANDLE g_event = nullptr;
}

void PrepareStop(const std::string& name) {
  g_event = CreateEventW(nullptr, TRUE, FALSE, platform::win::Widen(name).c_str());
}

void WaitForStop() {
  // If CreateEventW failed, or PrepareStop never ran, this returns at once instead of blocking
  // forever.
  if (!g_event) return;
  WaitForSingleObject(g_event, INFINITE);
  CloseHandle(g_event);
}

bool StdinIsTerminal() { return false; }
std::string OpenDescriptors() { return ""; }
bool OwnSession() { return true; }

void BinaryStdio() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

std::intptr_t StdoutNative() {
  return reinterpret_cast<std::intptr_t>(GetStdHandle(STD_OUTPUT_HANDLE));
}

void DieAbruptly() {
  TerminateProcess(GetCurrentProcess(), 9);
  for (;;) Sleep(INFINITE);  // TerminateProcess on ourselves does not return
}
