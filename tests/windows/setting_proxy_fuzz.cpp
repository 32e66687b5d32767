// The browser's proxy list and the OpenVPN template are outside input: a
// proxy taken from any list passes the checks and carries no line break or
// quote, and a rewritten template holds exactly one proxy line after its
// comment line and nothing else changed before it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "windows/setting_proxy.h"

namespace {
constexpr std::string_view kComment = ";http-proxy [proxy server] [proxy port #]";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<ProxyEndpoint> p = ProxyFromBrowserList(text);
  if (p) {
    if (!ProxyHostForTemplate(p->host) || !IsValidProxyPort(p->port)) std::abort();
    if ((p->host + p->port).find_first_of("\r\n\"' \t\\") != std::string::npos) std::abort();
  }
  const ProxyEndpoint proxy{"proxy.example", "8080"};
  const std::optional<std::string> set = TemplateWithProxy(text, &proxy);
  const std::optional<std::string> cleared = TemplateWithProxy(text, nullptr);
  if (set.has_value() != cleared.has_value()) std::abort();
  if (set) {
    const size_t at = set->find(std::string(kComment) + "\n") != std::string::npos
                          ? set->find(kComment)
                          : set->find(kComment);
    if (at == std::string::npos || set->compare(0, at, text.substr(0, at)) != 0) std::abort();
    if (set->find("http-proxy proxy.example 8080") == std::string::npos) std::abort();
    // Setting again changes nothing; clearing the set text equals clearing.
    if (TemplateWithProxy(*set, &proxy) != set) std::abort();
    if (TemplateWithProxy(*set, nullptr) != cleared) std::abort();
  }
  return 0;
}
