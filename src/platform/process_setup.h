#pragma once
// Process-wide start-up and end steps of the programs' entry points. Main
// thread only.

namespace platform {

// Marks the process DPI-aware when the system offers it (SetProcessDPIAware
// looked up in user32 at run time). No effect on Linux.
void EnableDpiAwareness();

// Windows: CoUninitialize then CoInitialize on the calling thread; false when
// COM cannot be started. Linux: nothing to start, true.
[[nodiscard]] bool RestartCom();
// Windows: CoUninitialize. Linux: nothing.
void StopCom();

// Ends the process with `code` at once: other threads stop where they are,
// and no static destructor or exit handler runs. Workers may still run at
// the end; the run-time library's exit would tear down what they use while
// they run (in the i686 build, a worker that throws after the exception
// tables were released aborts the process). Output is flushed first.
[[noreturn]] void EndProcess(int code);

}  // namespace platform
