// RunProcess through the fake process starter: the folder, the required
// file, the standard handles and the current directory, which is ExeDir
// again after every start. The real children are in
// run_process_integration_test.cpp.
#include <gtest/gtest.h>

#include <string>

#include "fakes/fake_process_starter.h"
#include "platform/pipe.h"
#include "platform/process_info.h"
#include "routing/run_process.h"
#include "shell/language.h"
#include "temp_tree.h"

namespace {

std::string ExeDirNoSep() {
  std::string d = ExeDir();
  d.pop_back();
  return d;
}

TEST(RunProcess, MissingFileIsLoggedWithTheLanguageText) {
  TempTree t;
  struct Case {
    const char* text;  // the language file's msg_no_route_file, or null for none
    const char* logged;
  } cases[] = {
      {"Route tool # is missing", "Route tool cmroute.dll is missing\n"},
      {"# and # again", "cmroute.dll and # again\n"},
      {"No route tool", "No route tool\n"},
      {nullptr, "msg_no_route_file\n"},
  };
  for (const Case& c : cases) {
    t.Write("language/eng.lng",
            c.text ? std::string("[String]\r\nmsg_no_route_file=") + c.text + "\r\n" : "");
    LoadLanguage("eng");
    ResetLog();
    platform::ChildProcess p = RunProcess("rundll32.exe cmroute.dll,SetRoutes", "route", nullptr,
                                          nullptr, nullptr, "cmroute.dll");
    EXPECT_FALSE(p.Valid());
    EXPECT_EQ(RunProcessLastError(), 2);
    std::string log = t.Read("Zepra.log");
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
  }
}

// What RunProcess asks the OS for, seen through the fake starter: the command
// line as given, its folder as the current directory, the handles and start
// options untouched; the OS's error is kept, and ExeDir is current again.
// A missing required file starts nothing.
TEST(RunProcess, StartsInItsFolderWithTheGivenHandlesAndKeepsTheError) {
  TempTree t;
  t.Write("route/cmroute.dll", "x");
  ScopedProcessStarter starter;
  starter->error = 13;
  platform::PipeEnd in, out, err, fd3;
  const platform::ChildStdio stdio{&in, &out, &err, &fd3, true};
  platform::ChildProcess p =
      RunProcess("rundll32.exe cmroute.dll,SetRoutes", "route", stdio, "cmroute.dll");
  EXPECT_FALSE(p.Valid());
  EXPECT_EQ(RunProcessLastError(), 13);
  ASSERT_EQ(starter->starts.size(), 1u);
  const FakeProcessStarter::Started& s = starter->starts[0];
  EXPECT_EQ(s.commandLine, "rundll32.exe cmroute.dll,SetRoutes");
  EXPECT_EQ(s.currentDir, ExeDir() + "route");
  EXPECT_EQ(s.stdio.in, &in);
  EXPECT_EQ(s.stdio.out, &out);
  EXPECT_EQ(s.stdio.err, &err);
  EXPECT_EQ(s.stdio.fd3, &fd3);
  EXPECT_TRUE(s.stdio.endWithStarter);
  EXPECT_EQ(platform::CurrentDir(), ExeDirNoSep());

  p = RunProcess("openvpn.exe --config x", "openvpn", nullptr, nullptr, nullptr, "openvpn.exe");
  EXPECT_FALSE(p.Valid());
  EXPECT_EQ(RunProcessLastError(), 2);
  EXPECT_EQ(starter->starts.size(), 1u) << "started without its file";
  EXPECT_EQ(platform::CurrentDir(), ExeDirNoSep());
}

}  // namespace
