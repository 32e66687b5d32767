#pragma once
// The program's folders, derived once from the executable's path by
// InitPaths before anything else runs, and read-only afterwards (so any
// thread may read them after start-up).
#include <string>
#include <string_view>

// Fills the folders from the running module's file name.
void InitPaths();
// Same derivation from a given module path; for tests and tools.
void InitPathsFrom(std::string_view moduleFileName);

const std::string& ExeDir();       // ends in the separator
const std::string& LogFile();      // ExeDir + "Zepra.log"
const std::string& ConfigDir();    // ExeDir + "config" + sep
const std::string& OpenVpnDir();   // ExeDir + "openvpn" + sep
const std::string& RouteDir();     // ExeDir + "route" + sep
const std::string& LanguageDir();  // ExeDir + "language" + sep
