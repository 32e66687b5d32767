#pragma once
// The back end of this platform, for a program's entry point: GTK on Linux
// (X11), Win32 on Windows. Main thread, once, before the first window.
#include <memory>
#include <string>

#include "ui/core/backend.h"

namespace ui {

// nullptr with *error set when the platform's windowing cannot start (no
// display) or this build has no back end for it.
std::unique_ptr<Backend> CreatePlatformBackend(std::string* error);

}  // namespace ui
