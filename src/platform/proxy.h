#pragma once
// The current user's browser proxy settings. Windows:
// WinHttpGetIEProxyConfigForCurrentUser. Linux: the proxy variables
// (http_proxy, https_proxy, all_proxy, no_proxy, and their upper-case
// forms; the lower-case one wins). Any thread.
#include <functional>
#include <optional>
#include <string>

namespace platform {

struct ProxyConfig {
  bool autoDetect = false;
  std::string autoConfigUrl;
  // The server list in WinHTTP's form: "host:port" when one proxy serves
  // every scheme, else "http=host:port;https=host:port;socks=host:port".
  // Empty when no proxy is set. Never holds user names or passwords.
  std::string proxy;
  std::string bypass;  // ';'-separated
};

// nullopt when the settings cannot be read at all.
std::optional<ProxyConfig> ProbeUserProxy();

// The Linux rules on a given variable lookup (nullptr = unset); for tests.
ProxyConfig ProxyFromVariables(const std::function<const char*(const char*)>& lookup);

}  // namespace platform
