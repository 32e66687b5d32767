#include "platform/proxy.h"
#include "platform/win/wide.h"

#include <windows.h>
#include <winhttp.h>

namespace platform {
namespace {

// Takes a string WinHTTP allocated, and frees it.
std::string Take(LPWSTR s) {
  if (!s) return {};
  std::string out = win::Narrow(s);
  GlobalFree(s);
  return out;
}

}  // namespace

std::optional<ProxyConfig> ProbeUserProxy() {
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG raw{};
  if (!WinHttpGetIEProxyConfigForCurrentUser(&raw)) return std::nullopt;
  ProxyConfig cfg;
  cfg.autoDetect = raw.fAutoDetect != FALSE;
  cfg.autoConfigUrl = Take(raw.lpszAutoConfigUrl);
  cfg.proxy = Take(raw.lpszProxy);
  cfg.bypass = Take(raw.lpszProxyBypass);
  return cfg;
}

}  // namespace platform
