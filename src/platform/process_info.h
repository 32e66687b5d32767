#pragma once
// Facts about the running program and the OS. Any thread.
#include <optional>
#include <string>

namespace platform {

// Full path of the running executable, UTF-8, OS separators.
std::string ModuleFileName();

}  // namespace platform
