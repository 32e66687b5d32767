// The pure rules of the connect controls: which values from the service may
// reach a connector, the port of a range, what a node offers, route modes.
#include <gtest/gtest.h>

#include "mainwnd/protocol_tables.h"

namespace {

TEST(ProtocolTables, OnlyPlainDottedAddressesPass) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {"10.0.0.1", true},     {"255.255.255.255", true}, {"0.0.0.0", true},
      {"1.2.3", false},       {"1.2.3.4.5", false},      {"256.1.1.1", false},
      {"01.2.3.4", false},    {"1.2.3.4 ", false},       {" 1.2.3.4", false},
      {"1.2.3.-4", false},    {"0x7f.0.0.1", false},     {"", false},
      {"1..3.4", false},      {"1.2.3.4;rm", false},     {"1.2.3.", false},
      {"1234.1.1.1", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsDottedIPv4(c.text), c.ok) << c.text;
}

TEST(ProtocolTables, PortCellsAndTheRangePick) {
  struct Case {
    const char* cell;
    bool ok;
    int low, high;
  } cells[] = {
      {"443", true, 443, 443},          {"10000-20000", true, 10000, 20000},
      {"5000-5000", true, 5000, 5000},  {"1", true, 1, 1},
      {"65535", true, 65535, 65535},    {"0", false, 0, 0},
      {"65536", false, 0, 0},           {"20000-10000", false, 0, 0},
      {"1-", false, 0, 0},              {"-1", false, 0, 0},
      {"12a", false, 0, 0},             {"", false, 0, 0},
      {"1-2-3", false, 0, 0},           {" 443", false, 0, 0},
      {"443 --up x", false, 0, 0},      {"99999999999", false, 0, 0},
  };
  for (const Case& c : cells) {
    auto got = ParsePortCell(c.cell);
    ASSERT_EQ(got.has_value(), c.ok) << c.cell;
    if (!got) continue;
    EXPECT_EQ(got->low, c.low) << c.cell;
    EXPECT_EQ(got->high, c.high) << c.cell;
  }
  // low + random % (high - low): never high itself; equal ends are one port.
  struct Pick {
    PortCell cell;
    unsigned random;
    int port;
  } picks[] = {
      {{10000, 20000}, 0, 10000},     {{10000, 20000}, 9999, 19999},
      {{10000, 20000}, 10000, 10000}, {{10000, 20000}, 4294967295u, 10000 + 4294967295u % 10000},
      {{5000, 5000}, 7, 5000},        {{1, 2}, 12345, 1},
  };
  for (const Pick& p : picks) EXPECT_EQ(PickPort(p.cell, p.random), p.port) << p.random;
}

TEST(ProtocolTables, WhatANodeOffers) {
  struct Case {
    const char* connType;
    const char* unsupported;
    const char* current;
    std::vector<std::string> offered;
    const char* chosen;
  } cases[] = {
      {"PPTP=1723#L2TP=1701#OVPN-UDP=1194#", "", "", {"PPTP", "L2TP", "OVPN-UDP", "AUTO"}, "PPTP"},
      {"PPTP=1723#L2TP=1701#", "", "L2TP", {"PPTP", "L2TP", "AUTO"}, "L2TP"},
      {"PPTP=1723#L2TP=1701#", "", "AUTO", {"PPTP", "L2TP", "AUTO"}, "AUTO"},
      {"PPTP=1723#L2TP=1701#", "", "SSTP", {"PPTP", "L2TP", "AUTO"}, "PPTP"},
      // Old systems and what this machine cannot dial.
      {"IPSEC=500#PPTP=1723#SSTP=443#", "IPSEC|SSTP", "", {"PPTP", "AUTO"}, "PPTP"},
      {"IPSEC=500#SSTP=443#", "IPSEC|SSTP", "", {"AUTO"}, "AUTO"},
      // Names we do not know never reach a connector.
      {"FOO=1#PPTP=1723#NULL=1#AUTO=9#", "", "", {"PPTP", "AUTO"}, "PPTP"},
      // The last cell without its "#" still leaves AUTO in the list.
      {"OVPN-TCP=443", "", "", {"OVPN-TCP", "AUTO"}, "OVPN-TCP"},
      {"", "", "", {"AUTO"}, "AUTO"},
  };
  for (const Case& c : cases) {
    OfferedChoice got = OfferedProtocolsFor(c.connType, c.unsupported, c.current);
    EXPECT_EQ(got.offered, c.offered) << c.connType;
    EXPECT_EQ(got.chosen, c.chosen) << c.connType;
  }
}

TEST(ProtocolTables, RouteModeChosenAndKeptPerNode) {
  struct Choice {
    const char* notification;
    const char* area;
    int mode;
    const char* areaAtChoice;  // nullptr: unchanged
  } choices[] = {
      {"route_ipscope", "美国", 0, "美国"},     {"route_ipscope", "中国电信", 1, "中国电信"},
      {"route_ipscope", "", 0, nullptr},        {"route_global", "日本", 2, "日本"},
      {"route_global", "", 2, nullptr},         {"route_domain", "中国", 3, "中国"},
  };
  for (const Choice& c : choices) {
    auto got = RouteChoiceFor(c.notification, c.area);
    ASSERT_TRUE(got) << c.notification;
    EXPECT_EQ(got->mode, c.mode) << c.notification << " " << c.area;
    EXPECT_EQ(got->areaAtChoice.has_value(), c.areaAtChoice != nullptr) << c.notification;
    if (c.areaAtChoice && got->areaAtChoice) {
      EXPECT_EQ(*got->areaAtChoice, c.areaAtChoice);
    }
  }
  EXPECT_FALSE(RouteChoiceFor("route_none", "美国"));

  struct Node {
    const char* area;
    int current, pref;
    const char* areaAtChoice;
    int mode;
  } nodes[] = {
      {"中国", 0, 0, "", 2},        // a node in China goes global ...
      {"中国", 1, 1, "中国", 1},    // ... unless scope was chosen for China
      {"中国", 3, 3, "美国", 2},
      {"美国", 2, 0, "", 0},        // abroad: scope ...
      {"美国", 2, 2, "日本", 2},    // ... unless global was chosen abroad
      {"美国", 2, 2, "中国", 0},    // global chosen for China does not carry over
      {"美国", 2, 2, "", 0},
      {"美国", 3, 3, "日本", 0},    // domain mode is per node
  };
  for (const Node& n : nodes)
    EXPECT_EQ(RouteModeForNode(n.area, n.current, n.pref, n.areaAtChoice), n.mode)
        << n.area << " pref " << n.pref << " at " << n.areaAtChoice;
}

}  // namespace
