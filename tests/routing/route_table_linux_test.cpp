// Which route set each route type starts, with a stand-in for volan-route
// that notes its arguments and working directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "routing/route_table.h"
#include "temp_tree.h"
#include "vpn/base_vpner.h"
#include "vpn/fake_dialer.h"

namespace {

class RouteTool : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.Write("volan-route",
                "#!/bin/sh\necho \"$(pwd) $*\" >> \"$(dirname \"$0\")/calls.txt\"\n");
    chmod(tree_.Path("volan-route").c_str(), 0755);
    tree_.Write("route/addroute.tem", "");
  }
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    std::istringstream in(tree_.Read("calls.txt"));
    for (std::string l; std::getline(in, l);)
      if (l != "<missing>") lines.push_back(l);
    return lines;
  }
  // Runs `step` and returns the tool's calls. The tool is not awaited: wait
  // for the expected number of calls, then a grace time for unwanted ones.
  std::vector<std::string> CallsOf(const std::function<void()>& step, size_t expected) {
    std::remove(tree_.Path("calls.txt").c_str());
    step();
    for (int i = 0; i < 500 && Lines().size() < expected; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    return Lines();
  }
  std::string Line(const char* file) { return tree_.Path("route") + " --file " + file; }
  TempTree tree_;
};

TEST_F(RouteTool, EachStepStartsTheSetItsRouteTypeNeeds) {
  struct Case {
    int routeType;
    const char* before;  // set started before the tunnel, or null
    const char* up;      // once it is up
    const char* down;    // on failure or at the end
  } cases[] = {
      {0, "addroute.tem", nullptr, "delroute.tem"},
      {1, nullptr, "china.tem", nullptr},
      {2, nullptr, nullptr, nullptr},
      {3, nullptr, nullptr, nullptr},
      {4, nullptr, nullptr, nullptr},
  };
  auto expect = [&](const char* file) {
    return file ? std::vector<std::string>{Line(file)} : std::vector<std::string>{};
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CallsOf([&] { RoutesBeforeTunnel(c.routeType); }, c.before != nullptr),
              expect(c.before))
        << c.routeType;
    EXPECT_EQ(CallsOf([&] { RoutesTunnelUp(c.routeType); }, c.up != nullptr), expect(c.up))
        << c.routeType;
    EXPECT_EQ(CallsOf([&] { RoutesTunnelDown(c.routeType); }, c.down != nullptr),
              expect(c.down))
        << c.routeType;
  }
}

TEST_F(RouteTool, AFailedDialerAttemptWithdrawsOnlyTheAddressScopeSet) {
  for (int routeType : {0, 1, 2, 3, 4}) {
    std::vector<std::string> calls = CallsOf([&] {
      auto dialer = std::make_unique<FakeDialer>();
      dialer->services.clear();  // no service opens: the attempt fails at once
      BaseVpner* c = new BaseVpner(std::move(dialer));
      c->routeType = routeType;
      c->DoConnect();
      c->Destroy();
    }, routeType == 0);
    std::vector<std::string> want;
    if (routeType == 0) want.push_back(Line("delroute.tem"));
    EXPECT_EQ(calls, want) << routeType;
  }
}

// A withdrawal right after an addition (an attempt that fails at once) must
// not overtake it, or the added set stays behind.
TEST_F(RouteTool, RunsEndInTheOrderTheyWereStarted) {
  tree_.Write("volan-route",
              "#!/bin/sh\nd=$(dirname \"$0\")\necho \"start $2\" >> \"$d/calls.txt\"\n"
              "[ \"$2\" = addroute.tem ] && sleep 1\necho \"end $2\" >> \"$d/calls.txt\"\n");
  chmod(tree_.Path("volan-route").c_str(), 0755);
  std::vector<std::string> lines = CallsOf([] {
    RoutesBeforeTunnel(0);
    RoutesTunnelDown(0);
    AddRoute(1);
  }, 6);
  EXPECT_EQ(lines, (std::vector<std::string>{"start addroute.tem", "end addroute.tem",
                                             "start delroute.tem", "end delroute.tem",
                                             "start china.tem", "end china.tem"}));
}

TEST_F(RouteTool, AMissingToolIsLoggedAndDeleteRouteSaysSo) {
  std::remove(tree_.Path("volan-route").c_str());
  ResetLog();
  EXPECT_FALSE(DeleteRoute());
  AddRoute(0);
  AddRoute(1);
  std::string log = tree_.Read("Zepra.log");
  EXPECT_NE(log.find("delete route table error _code2\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Add route table error _code2\n"), std::string::npos) << log;
}

}  // namespace
