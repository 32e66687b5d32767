#include "shell/paths.h"

#include "platform/fs.h"
#include "platform/process_info.h"

namespace {
std::string g_exeDir, g_logFile, g_configDir, g_openVpnDir, g_routeDir, g_languageDir;
}

void InitPathsFrom(std::string_view module) {
  const char sep = platform::DirSeparator();
  // Cut after the last separator; a name without one is taken whole.
  size_t cut = module.rfind(sep);
  g_exeDir = cut == std::string_view::npos ? std::string(module)
                                           : std::string(module.substr(0, cut + 1));
  g_logFile = g_exeDir + "Zepra.log";
  g_configDir = g_exeDir + "config" + sep;
  g_openVpnDir = g_exeDir + "openvpn" + sep;
  g_routeDir = g_exeDir + "route" + sep;
  g_languageDir = g_exeDir + "language" + sep;
}

void InitPaths() { InitPathsFrom(platform::ModuleFileName()); }

const std::string& ExeDir() { return g_exeDir; }
const std::string& LogFile() { return g_logFile; }
const std::string& ConfigDir() { return g_configDir; }
const std::string& OpenVpnDir() { return g_openVpnDir; }
const std::string& RouteDir() { return g_routeDir; }
const std::string& LanguageDir() { return g_languageDir; }
