// Reading the .tem route files: what each line means, and that any bad line
// rejects the whole file (so nothing is half applied).
#include <gtest/gtest.h>

#include "platform/fs.h"
#include "routing/route_file.h"

namespace {

TEST(RouteFile, ReadsEachFieldAndItsDefault) {
  RouteFile f = ParseRouteFile(
      "ADD 114.114.114.0 MASK 255.255.255.0 default METRIC default IF default\r\n"
      "\r\n"
      "  remove\t10.1.2.3 mask 255.0.0.0 192.168.1.1 metric 25 if 3\n"
      "Add 0.0.0.0 Mask 0.0.0.0 DEFAULT\n"
      "ADD 1.2.3.4 MASK 255.255.255.255 default IF 7");
  ASSERT_EQ(f.errorLine, 0) << f.error;
  ASSERT_EQ(f.entries.size(), 4u);
  const RouteEntry& a = f.entries[0];
  EXPECT_TRUE(a.add);
  EXPECT_EQ(a.dest, 0x72727200u);
  EXPECT_EQ(a.prefixLength, 24);
  EXPECT_FALSE(a.gateway || a.metric || a.ifIndex);
  const RouteEntry& b = f.entries[1];
  EXPECT_FALSE(b.add);
  EXPECT_EQ(b.dest, 0x0a000000u);  // host bits cleared
  EXPECT_EQ(b.prefixLength, 8);
  EXPECT_EQ(b.gateway, 0xc0a80101u);
  EXPECT_EQ(b.metric, 25u);
  EXPECT_EQ(b.ifIndex, 3u);
  EXPECT_EQ(f.entries[2].prefixLength, 0);
  EXPECT_EQ(f.entries[3].prefixLength, 32);
  EXPECT_EQ(f.entries[3].ifIndex, 7u);
  // METRIC and IF are each optional, but the bad-line cases show that METRIC after IF is refused.
  EXPECT_FALSE(f.entries[3].metric);
}

// Each bad line comes third, after a good line and an empty one, so errorLine counts from 1 and
// includes empty lines. The good first entry is dropped too. In "default; rm -rf /" the gateway
// field is "default;", which is why the error is "bad gateway".
TEST(RouteFile, ABadLineRejectsTheWholeFile) {
  struct Case {
    const char* line;
    const char* why;
  } cases[] = {
      {"ADD 1.2.3.4 MASK 255.255.255.0", "too few fields"},
      {"DEL 1.2.3.0 MASK 255.255.255.0 default", "expected ADD or REMOVE"},
      {"ADD 1.2.3 MASK 255.255.255.0 default", "bad destination"},
      {"ADD 1.2.3.0 NETMASK 255.255.255.0 default", "expected MASK"},
      {"ADD 1.2.3.0 MASK 255.0.255.0 default", "bad mask"},
      {"ADD 1.2.3.0 MASK 255.255.255.0 gw.example", "bad gateway"},
      {"ADD 1.2.3.0 MASK 255.255.255.0 default METRIC -1", "bad metric"},
      {"ADD 1.2.3.0 MASK 255.255.255.0 default METRIC 99999999999", "bad metric"},
      {"ADD 1.2.3.0 MASK 255.255.255.0 default METRIC", "METRIC without a value"},
      {"ADD 1.2.3.0 MASK 255.255.255.0 default IF 0", "bad interface"},
      {"ADD 1.2.3.0 MASK 255.255.255.0 default IF eth0", "bad interface"},
      {"ADD 1.2.3.0 MASK 255.255.255.0 default; rm -rf /", "bad gateway"},
      {"ADD 1.2.3.0 MASK 255.255.255.0 default IF 2 extra", "unexpected text after the route"},
      {"ADD 1.2.3.0 MASK 255.255.255.0 default IF 2 METRIC 3", "unexpected text after the route"},
  };
  for (const Case& c : cases) {
    std::string text = std::string("ADD 9.9.9.0 MASK 255.255.255.0 default\n\n") + c.line + "\n";
    RouteFile f = ParseRouteFile(text);
    EXPECT_EQ(f.errorLine, 3) << c.line;
    EXPECT_EQ(f.error, c.why) << c.line;
    EXPECT_TRUE(f.entries.empty()) << c.line;
  }
}

// A missing file reads as "" and parses to no entries, which the non-empty checks catch. Entry i
// of delroute.tem must remove what entry i of addroute.tem adds: same destination and prefix.
TEST(RouteFile, ShippedSetsAreValidAndDeleteUndoesAdd) {
  auto read = [](const char* name) {
    return platform::ReadFileBytes(std::string(VOLAN_SOURCE_DIR) + "/resources/route/" + name)
        .value_or("");
  };
  RouteFile add = ParseRouteFile(read("addroute.tem"));
  RouteFile del = ParseRouteFile(read("delroute.tem"));
  RouteFile china = ParseRouteFile(read("china.tem"));
  ASSERT_EQ(add.errorLine, 0) << add.error;
  ASSERT_EQ(del.errorLine, 0) << del.error;
  ASSERT_EQ(china.errorLine, 0) << china.error;
  ASSERT_FALSE(add.entries.empty());
  ASSERT_FALSE(china.entries.empty());
  ASSERT_EQ(add.entries.size(), del.entries.size());
  for (size_t i = 0; i < add.entries.size(); ++i) {
    EXPECT_TRUE(add.entries[i].add);
    EXPECT_FALSE(del.entries[i].add);
    EXPECT_EQ(add.entries[i].dest, del.entries[i].dest);
    EXPECT_EQ(add.entries[i].prefixLength, del.entries[i].prefixLength);
  }
  for (const RouteEntry& e : china.entries) EXPECT_TRUE(e.add);
}

// A mask must be all ones followed by all zeros: 0xfffffe00 is 23 ones then 9 zeros, while
// 0xff00ff00 and 0x00000001 have a gap and give nullopt.
TEST(RouteFile, MaskMustBeContiguous) {
  EXPECT_EQ(MaskPrefixLength(0), 0);
  EXPECT_EQ(MaskPrefixLength(0xffffffffu), 32);
  EXPECT_EQ(MaskPrefixLength(0xfffffe00u), 23);
  EXPECT_EQ(MaskPrefixLength(0xff00ff00u), std::nullopt);
  EXPECT_EQ(MaskPrefixLength(0x00000001u), std::nullopt);
}

}  // namespace
