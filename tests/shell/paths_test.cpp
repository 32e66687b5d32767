/*
 * Checks that InitPathsFrom takes the folder from a module path up to and including its last
 * separator, and that the log file and each subfolder are appended to that folder.
 */
#include <gtest/gtest.h>

#include "platform/fs.h"
#include "shell/paths.h"

TEST(Paths, DerivedFromModuleName) {
  const std::string sep(1, platform::DirSeparator());
  InitPathsFrom("C" + sep + "prog" + sep + "volan.exe");
  EXPECT_EQ(ExeDir(), "C" + sep + "prog" + sep);
  EXPECT_EQ(LogFile(), ExeDir() + "Zepra.log");
  EXPECT_EQ(ConfigDir(), ExeDir() + "config" + sep);
  EXPECT_EQ(OpenVpnDir(), ExeDir() + "openvpn" + sep);
  EXPECT_EQ(RouteDir(), ExeDir() + "route" + sep);
  EXPECT_EQ(LanguageDir(), ExeDir() + "language" + sep);
}

TEST(Paths, NameWithoutSeparatorIsTakenWhole) {
  // With no separator, the whole name becomes the folder, so the log file name is appended
  // straight onto it.
  InitPathsFrom("volan.exe");
  EXPECT_EQ(ExeDir(), "volan.exe");
  EXPECT_EQ(LogFile(), "volan.exeZepra.log");
}
