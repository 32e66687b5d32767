#include "platform/proxy.h"

#include <cstdlib>

namespace platform {

std::optional<ProxyConfig> ProbeUserProxy() {
  return ProxyFromVariables([](const char* name) { return std::getenv(name); });
}

}  // namespace platform
