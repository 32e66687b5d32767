#pragma once
// The back end of this platform, for a program's entry point: GTK on Linux
// (X11), Win32 on Windows. Main thread, once, before the first window.
#include <memory>
#include <string>

#include "platform/instance_windows.h"
#include "ui/core/backend.h"

namespace ui {

// nullptr with *error set when the platform's windowing cannot start (no
// display) or this build has no back end for it.
std::unique_ptr<Backend> CreatePlatformBackend(std::string* error);

// How a second copy reaches the first one's windows, for
// platform::InstallInstanceWindows; nullptr where the system's own way
// (platform::MakeSystemInstanceWindows) is right.
std::unique_ptr<platform::InstanceWindows> CreatePlatformInstanceWindows();

}  // namespace ui
