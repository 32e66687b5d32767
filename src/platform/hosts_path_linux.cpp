/*
 * Linux answer for the hosts-file location: always the fixed path /etc/hosts.
 */
#include "platform/hosts_path.h"

namespace platform {

std::optional<std::string> SystemHostsFile() { return std::string("/etc/hosts"); }

}  // namespace platform
