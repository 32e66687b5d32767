#pragma once
// Where the system's hosts file lies. Windows: <system folder>\drivers\etc\hosts;
// Linux: /etc/hosts. Any thread.
#include <optional>
#include <string>

namespace platform {

// nullopt when the system folder cannot be obtained.
std::optional<std::string> SystemHostsFile();

}  // namespace platform
