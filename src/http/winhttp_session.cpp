/*
 * Sets up a transport session. DetectProxy may fill accessType, proxy and proxyBypass from the
 * browser's settings. Open passes these fields, with the agent text, when it creates the handle,
 * and SetTimeouts applies fixed timeouts to that handle.
 */
#include "http/winhttp.h"

WinHttpSession::WinHttpSession(std::string agentText) : agent(std::move(agentText)) {}

bool WinHttpSession::DetectProxy() {
  platform::BrowserProxy cfg;
  // When the browser settings cannot be read, the access type and proxy fields keep their earlier
  // values.
  if (!transport_.GetBrowserProxy(cfg)) return false;
  if (cfg.proxy && !cfg.proxy->empty()) {
    proxy = cfg.proxy;
    if (cfg.bypass && !cfg.bypass->empty()) proxyBypass = cfg.bypass;
    accessType = platform::kHttpAccessNamedProxy;
  } else {
    // A bypass list without a proxy list means nothing.
    accessType = platform::kHttpAccessNoProxy;
    proxy.reset();
    proxyBypass.reset();
  }
  return true;
}

bool WinHttpSession::Open() {
  handle = transport_.OpenSession(agent, accessType, proxy, proxyBypass);
  if (handle == 0) RaiseHttpError(HTTP_OPEN_ERROR, transport_.LastError(), "初始化winhttp出错");
  return true;
}

bool WinHttpSession::SetTimeouts() {
  if (!transport_.SetTimeouts(handle, 10000, 20000, 10000, 15000)) {
    RaiseHttpError(HTTP_SETTIMEOUT_ERROR, transport_.LastError(), "设置winhttp超时出错");
  }
  return true;
}
