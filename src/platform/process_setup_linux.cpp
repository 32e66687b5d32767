#include "platform/process_setup.h"

namespace platform {

void EnableDpiAwareness() {}
bool RestartCom() { return true; }
void StopCom() {}

}  // namespace platform
