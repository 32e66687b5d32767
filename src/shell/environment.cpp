/*
 * Sets up the program at start-up. InitEnvironment runs the optional policy callback, makes sure
 * the config folder and a readable config.ini exist, then picks and loads a language. It then
 * restarts the log and records the system type and the proxy. Any early return skips language, log
 * and proxy.
 */
#include "shell/environment.h"

#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/proxy.h"
#include "platform/system_info.h"
#include "shell/language.h"
#include "shell/log.h"
#include "shell/paths.h"

namespace {
std::string& ProxyStore() {
  // Allocated once and never freed, so a reference from ProxyString() cannot outlive its string
  // during static teardown.
  static std::string& proxy = *new std::string;
  return proxy;
}
}  // namespace

bool IsVistaOrLater() {
  static const platform::OsVersion version = platform::GetOsVersion();
  return version.major > 5;
}

std::string SystemTypeLine() {
  bool wow64 = false;
  switch (platform::QueryWow64()) {
    // A failed query is only reported to debug output and then counts as not WOW64.
    case platform::Wow64::CallFailed:
      platform::DebugOutput("handle错误");
      break;
    case platform::Wow64::Yes:
      wow64 = true;
      break;
    default:
      break;
  }
  // A 64-bit build never runs under WOW64, yet its system is 64-bit too.
  const bool system64 = sizeof(void*) == 8 || wow64;
  return system64 ? "系统类型 64 bit" : "系统类型 32 bit";
}

void ProbeProxySettings() {
  const std::optional<platform::ProxyConfig> config = platform::ProbeUserProxy();
  // A failed probe logs nothing and leaves the stored proxy empty.
  if (!config) return;
  if (!config->proxy.empty()) {
    ProxyStore() = config->proxy;
    WriteLog("代理情况:" + config->proxy);
  } else {
    WriteLog("代理情况:未使用代理");
  }
}

const std::string& ProxyString() { return ProxyStore(); }

void InitEnvironment(const std::function<void()>& checkIpsecPolicy) {
  if (checkIpsecPolicy) checkIpsecPolicy();

  const std::string& configDir = ConfigDir();
  if (!platform::PathExists(configDir) && !platform::CreateDir(configDir)) return;

  const std::string ini = configDir + "config.ini";
  // The file is only probed for one byte. When it cannot be read, it is rewritten with the system
  // language, and a failed write skips everything below.
  const bool readable = platform::ReadFileBytes(ini, 1).has_value();
  if (!readable && !WriteDefaultLanguage()) return;

  std::string code = "eng";
  // "not found" marks a missing key, which falls back to the system language. An empty value keeps
  // "eng", and language=chs gives "chs".
  const std::string value = platform::IniReadString(ini, "Setting", "language", "not found", 1024);
  if (!value.empty()) code = value;
  if (value == "not found") code = GetSystemLanguage();
  LoadLanguage(code);

  const std::string systemType = SystemTypeLine();
  // WriteLog drops lines until ResetLog starts the log, so this call must come first.
  ResetLog();
  WriteLog(systemType);
  ProbeProxySettings();
}
