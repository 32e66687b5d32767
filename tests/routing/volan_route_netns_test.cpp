// volan-route on a real routing table: inside a network namespace made for
// the test (a veth pair with an address and a default route), never the
// machine's own table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "ci_need.h"
#include "platform/pipe.h"
#include "platform/process.h"
#include "temp_tree.h"

namespace {

// Exit code and output of one command; code stays -1 when the pipe or the start fails or the wait
// yields no code.
struct Result {
  int code = -1;
  std::string out;
};

// Runs a command line (no shell) and collects its output.
Result RunCommand(const std::string& commandLine) {
  Result r;
  auto out = platform::MakePipe(platform::PipeUse::ChildOutput);
  // Without a pipe nothing runs and code -1 fails every check against 0.
  if (!out) return r;
  int error = 0;
  platform::ChildProcess c =
      platform::StartHiddenChild(commandLine, {nullptr, &out->write, &out->write}, &error);
  if (!c.Valid()) return r;
  // Closing the parent's write end lets the read loop see the end once the child exits; with it
  // still open the pipe would never report an end.
  out->write.Close();
  char buf[4096];
  size_t got = 0;
  // Reads until the pipe reports anything but Ok, which is the end of output or an error.
  while (platform::ReadPipe(out->read, buf, sizeof buf, &got) == platform::PipeStatus::Ok)
    r.out.append(buf, got);
  // Waits up to 30000 ms; a time-out gives -1.
  r.code = c.Wait(30000).value_or(-1);
  return r;
}

// Each test gets its own namespace, named after the process id, built in SetUp and deleted in
// TearDown, and a TempTree for the route files.
class VolanRouteNetns : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) VOLAN_SKIP_OR_FAIL_IN_CI() << "needs root to make a network namespace";
    ns_ = "volan_rt_" + std::to_string(getpid());
    // Root that cannot make a namespace is a broken test machine, not a
    // reason to skip.
    if (RunCommand("ip netns add " + ns_).code != 0)
      GTEST_FAIL() << "cannot make a network namespace";
    // Set only once the namespace exists, so TearDown deletes only a namespace this test made.
    made_ = true;
    const char* setup[] = {
        "link set lo up",
        "link add vr0 type veth peer name vr1",
        "addr add 10.200.0.1/24 dev vr0",
        "link set vr0 up",
        "link set vr1 up",
        "route add default via 10.200.0.2 dev vr0",
    };
    // Each step is asserted: a failure here stops the test body.
    for (const char* s : setup) ASSERT_EQ(RunCommand("ip -n " + ns_ + " " + s).code, 0) << s;
  }
  void TearDown() override {
    if (made_) RunCommand("ip netns del " + ns_);
  }
  int Apply(const std::string& file) {
    // Runs the tool inside the namespace and returns only its exit code; VOLAN_ROUTE_TOOL joins
    // the string literals around it.
    return RunCommand("ip netns exec " + ns_ + " " VOLAN_ROUTE_TOOL " --file " + file).code;
  }
  // The IPv4 main table as text; tests compare such snapshots whole.
  std::string Routes() { return RunCommand("ip -n " + ns_ + " -4 route show table main").out; }
  std::string IfIndex(const char* dev) {
    std::string s = RunCommand("ip -n " + ns_ + " -o link show " + dev).out;
    // A one-line listing starts with the index and a colon, so "5: vr0@vr1: ..." gives "5".
    return s.substr(0, s.find(':'));
  }
  std::string ns_;
  bool made_ = false;
  TempTree tree_;
};

// The first line fills gateway and interface from the default route; the second names its gateway
// and vr0's index. The removal set also names a route never added, and still exits 0.
TEST_F(VolanRouteNetns, AddsWithTheDefaultRoutesGatewayAndRemovesAgain) {
  const std::string before = Routes();
  tree_.Write("add.tem",
              "ADD 114.114.114.0 MASK 255.255.255.0 default METRIC default IF default\r\n"
              "ADD 223.5.5.0 MASK 255.255.255.0 10.200.0.9 METRIC 5 IF " + IfIndex("vr0") +
                  "\r\n");
  tree_.Write("del.tem",
              "REMOVE 114.114.114.0 MASK 255.255.255.0 default METRIC default IF default\r\n"
              "REMOVE 223.5.5.0 MASK 255.255.255.0 10.200.0.9 METRIC 5 IF default\r\n"
              "REMOVE 198.51.100.0 MASK 255.255.255.0 default\r\n");  // never added
  ASSERT_EQ(Apply(tree_.Path("add.tem")), 0);
  std::string after = Routes();
  EXPECT_NE(after.find("114.114.114.0/24 via 10.200.0.2 dev vr0"), std::string::npos) << after;
  EXPECT_NE(after.find("223.5.5.0/24 via 10.200.0.9 dev vr0"), std::string::npos) << after;
  EXPECT_NE(after.find("metric 5"), std::string::npos) << after;
  // Applying the same set twice leaves one route each.
  ASSERT_EQ(Apply(tree_.Path("add.tem")), 0);
  // Equal output after the second apply shows no route was added twice.
  EXPECT_EQ(Routes(), after);
  ASSERT_EQ(Apply(tree_.Path("del.tem")), 0);
  EXPECT_EQ(Routes(), before);
}

// The tool must refuse to take the user's exact slot, exit 1, and still add the second route next
// to the user's metric-100 one.
TEST_F(VolanRouteNetns, TheUsersOwnRoutesAreNeitherReplacedNorRemoved) {
  // The user's routes: one in exactly the place of a route of the set, one
  // to a destination of the set with another metric.
  for (const char* r : {"route add 114.114.114.0/24 via 10.200.0.3 dev vr0",
                        "route add 223.5.5.0/24 via 10.200.0.4 dev vr0 metric 100"})
    ASSERT_EQ(RunCommand("ip -n " + ns_ + " " + r).code, 0) << r;
  const std::string before = Routes();
  tree_.Write("add.tem",
              "ADD 114.114.114.0 MASK 255.255.255.0 default\n"
              "ADD 223.5.5.0 MASK 255.255.255.0 default METRIC 5\n");
  tree_.Write("del.tem",
              "REMOVE 114.114.114.0 MASK 255.255.255.0 default\n"
              "REMOVE 223.5.5.0 MASK 255.255.255.0 default\n"
              "REMOVE 223.5.5.0 MASK 255.255.255.0 default\n");
  EXPECT_EQ(Apply(tree_.Path("add.tem")), 1);  // the first route is refused
  std::string after = Routes();
  EXPECT_NE(after.find("114.114.114.0/24 via 10.200.0.3 dev vr0"), std::string::npos) << after;
  EXPECT_EQ(after.find("114.114.114.0/24 via 10.200.0.2"), std::string::npos) << after;
  // The expected line carries proto 118 and metric 5, while the user's route keeps metric 100.
  EXPECT_NE(after.find("223.5.5.0/24 via 10.200.0.2 dev vr0 proto 118 metric 5"),
            std::string::npos)
      << after;
  EXPECT_NE(after.find("223.5.5.0/24 via 10.200.0.4 dev vr0 metric 100"), std::string::npos)
      << after;
  // Withdrawing takes ours only, however often a route is named.
  EXPECT_EQ(Apply(tree_.Path("del.tem")), 0);
  EXPECT_EQ(Routes(), before);
}

TEST_F(VolanRouteNetns, ABadFileChangesNothing) {
  const std::string before = Routes();
  // The second mask has non-contiguous bits; the test expects the valid first line not to be
  // applied either.
  tree_.Write("bad.tem",
              "ADD 114.114.114.0 MASK 255.255.255.0 default\n"
              "ADD 223.5.5.0 MASK 255.255.0.255 default\n");
  EXPECT_EQ(Apply(tree_.Path("bad.tem")), 2);
  // A missing file also exits 2.
  EXPECT_EQ(Apply(tree_.Path("missing.tem")), 2);
  EXPECT_EQ(Routes(), before);
}

// With no default route there is no gateway to put for "default": exit 1 and the table is
// unchanged.
TEST_F(VolanRouteNetns, WithoutADefaultRouteDefaultsCannotBeFilledIn) {
  ASSERT_EQ(RunCommand("ip -n " + ns_ + " route del default").code, 0);
  const std::string before = Routes();
  tree_.Write("add.tem", "ADD 114.114.114.0 MASK 255.255.255.0 default\n");
  EXPECT_EQ(Apply(tree_.Path("add.tem")), 1);
  EXPECT_EQ(Routes(), before);
}

// The sets under resources/route: addroute then delroute must restore the snapshot; china.tem is
// applied and left, removed with the namespace in TearDown.
TEST_F(VolanRouteNetns, ShippedSetsApplyAndWithdrawCleanly) {
  const std::string before = Routes();
  const std::string dir = std::string(VOLAN_SOURCE_DIR) + "/resources/route/";
  ASSERT_EQ(Apply(dir + "addroute.tem"), 0);
  std::string added = Routes();
  EXPECT_NE(added.find("114.114.114.0/24 via 10.200.0.2 dev vr0"), std::string::npos) << added;
  ASSERT_EQ(Apply(dir + "delroute.tem"), 0);
  EXPECT_EQ(Routes(), before);
  ASSERT_EQ(Apply(dir + "china.tem"), 0);
  EXPECT_NE(Routes(), before);
}

}  // namespace
