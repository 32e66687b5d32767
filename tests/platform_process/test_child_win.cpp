/*
 * Windows hooks for the test child: a stop request arrives as a named manual-reset event the child
 * waits on, stdin never counts as a terminal, and stdout and stderr become binary.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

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

void BinaryStdio() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}
