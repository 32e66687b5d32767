#include "shell/paths.h"

#include "platform/fs.h"
#include "platform/process_info.h"

namespace {
struct PathSet {
  std::string exeDir, logFile, configDir, openVpnDir, routeDir, languageDir;
};
// Read by every worker (the log file, the config folder): never destroyed.
PathSet& P() {
  static PathSet& p = *new PathSet;
  return p;
}
}  // namespace

void InitPathsFrom(std::string_view module) {
  const char sep = platform::DirSeparator();
  // Cut after the last separator; a name without one is taken whole.
  size_t cut = module.rfind(sep);
  P().exeDir =
      cut == std::string_view::npos ? std::string(module) : std::string(module.substr(0, cut + 1));
  P().logFile = P().exeDir + "Zepra.log";
  P().configDir = P().exeDir + "config" + sep;
  P().openVpnDir = P().exeDir + "openvpn" + sep;
  P().routeDir = P().exeDir + "route" + sep;
  P().languageDir = P().exeDir + "language" + sep;
}

void InitPaths() { InitPathsFrom(platform::ModuleFileName()); }

const std::string& ExeDir() { return P().exeDir; }
const std::string& LogFile() { return P().logFile; }
const std::string& ConfigDir() { return P().configDir; }
const std::string& OpenVpnDir() { return P().openVpnDir; }
const std::string& RouteDir() { return P().routeDir; }
const std::string& LanguageDir() { return P().languageDir; }
