/*
 * Linux versions of the start-up and end steps; COM and DPI are no-ops.
 */
#include <unistd.h>

#include <cstdio>
#include "platform/process_setup.h"

namespace platform {

void EnableDpiAwareness() {}
bool RestartCom() { return true; }
void StopCom() {}

void EndProcess(int code) {
  std::fflush(nullptr);
  _exit(code);
}

}  // namespace platform
