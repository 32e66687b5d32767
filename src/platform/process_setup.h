#pragma once
// Process-wide start-up steps of the client's entry point. Main thread only.

namespace platform {

// Marks the process DPI-aware when the system offers it (SetProcessDPIAware
// looked up in user32 at run time). No effect on Linux.
void EnableDpiAwareness();

// Windows: CoUninitialize then CoInitialize on the calling thread; false when
// COM cannot be started. Linux: nothing to start, true.
[[nodiscard]] bool RestartCom();
// Windows: CoUninitialize. Linux: nothing.
void StopCom();

}  // namespace platform
