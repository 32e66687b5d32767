// The node list model: field reading, the reply split into account fields
// and area lists, and the values a row shows.
#include "mainwnd/node_list_model.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct FieldCase {
  const char* record;
  const char* key;
  const char* value;
};

TEST(GetField, ReadsAsTheServiceWritesAndItsLooseSearch) {
  const FieldCase cases[] = {
      {"area,日本|nasname,东京1|IP,10.0.0.1", "area", "日本"},
      {"area,日本|nasname,东京1|IP,10.0.0.1", "nasname", "东京1"},
      {"area,日本|nasname,东京1|IP,10.0.0.1", "IP", "10.0.0.1"},  // last field: to the end
      {"area,|nasname,x", "area", ""},
      {"info,a,b|allow,1", "info", "a,b"},  // the first comma only
      // The key text is found anywhere, also inside an earlier value.
      {"area,IP,x|IP,10.0.0.1", "IP", "x"},
      {"area,x|info,see allow, or not|allow,-1", "allow", " or not"},
      {"area,IP-land|IP,10.0.0.1", "IP", "10.0.0.1"},  // the next comma is the field's
      // Case matters.
      {"ip,1|IP,2", "IP", "2"},
      // A key without a comma after it, and no key text at all.
      {"area", "area", ""},
      {"area,日本|maxusers,", "maxusers", ""},
      {"area,日本|onlineusers,5", "maxusers", ""},
      {"", "area", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.record) + " / " + c.key);
    EXPECT_EQ(GetField(c.record, c.key), c.value);
  }
}

TEST(ParseAccountReply, SplitsAccountAndAreas) {
  const std::string reply =
      "yes|srvtype,vip|expiration,2027-06-30 23:59:59|srvid,11_"
      "area,免费香港|nasname,F1|IP,10.0.0.1;"
      "area,中国电信|nasname,C1|IP,10.0.0.2;"
      "area,美国|nasname,U1|IP,10.0.0.3;"
      "area,英国|nasname,K1|IP,10.0.0.4;"
      "area,欧洲德国|nasname,E1|IP,10.0.0.5;"
      "area,日本|nasname,J1|IP,10.0.0.6|info,韩国";  // only the area field decides
  ParsedReply p = ParseAccountReply(reply);
  EXPECT_EQ(p.account.srvtype, "vip");
  EXPECT_EQ(p.account.expiration, "2027-06-30 23:59:59");
  EXPECT_EQ(p.account.srvid, "11");
  ASSERT_EQ(p.groups[0].size(), 6u);
  EXPECT_EQ(GetField(p.groups[0][5], "nasname"), "J1");
  const std::vector<std::vector<std::string>> want = {
      {}, {"F1"}, {"U1"}, {"J1"}, {}, {}, {}, {"C1"}, {"E1"}};
  for (int i = 1; i < kAreaCount; ++i) {
    SCOPED_TRACE(kAreaTabs[i]);
    ASSERT_EQ(p.groups[i].size(), want[i].size());
    for (size_t k = 0; k < want[i].size(); ++k) EXPECT_EQ(GetField(p.groups[i][k], "nasname"), want[i][k]);
  }
}

struct SplitCase {
  const char* reply;
  const char* srvid;
  size_t nodes;
};

TEST(ParseAccountReply, OddRepliesNeverCrash) {
  const SplitCase cases[] = {
      {"", "", 0},
      {"yes", "", 0},
      {"yes|", "", 0},
      {"yes|srvid,4", "4", 0},          // no "_": no nodes
      {"yes|srvid,4_", "4", 0},         // "_" and nothing after it
      {"yes|srvid,4_;", "4", 1},        // one empty record before ";"
      {"yes|srvid,4_a;;b", "4", 3},
      {"y_s|srvid,4_area,日本", "", 1},  // "_" inside the skipped head
      {"是是是|srvid,7_area,日本", "7", 1},  // four characters, not four bytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    ParsedReply p = ParseAccountReply(c.reply);
    EXPECT_EQ(p.account.srvid, c.srvid);
    EXPECT_EQ(p.groups[0].size(), c.nodes);
  }
}

struct FlagCase {
  const char* area;
  const char* flag;
  int list;
};

TEST(NodeArea, FlagAndListFollowTheirOwnOrders) {
  const FlagCase cases[] = {
      {"中国电信", "\"cha.png\"", 7},       // 电信 before 中国 for the flag
      {"电信中国", "\"cha.png\"", 7},
      {"中国联通", "\"unicom.png\"", 7},
      {"中国", "\"cn.png\"", 7},
      {"香港免费", "\"hongkong.png\"", 1},  // 免费 first for the list
      {"日本香港", "\"hongkong.png\"", 3},  // 香港 first for the flag, 日本 for the list
      {"英国", "\"uk.png\"", 0},
      {"欧洲英国", "\"uk.png\"", 8},
      {"澳大利亚", "\"au.png\"", 0},
      {"台湾", "\"taiwan.png\"", 5},
      {"韩国", "\"korea.png\"", 6},
      {"美国", "\"usa.png\"", 2},
      {"德国", "\"de.png\"", 0},
      {"俄罗斯", "\"ru.png\"", 0},
      {"法国", "\"fr.png\"", 0},
      {"菲律宾", "\"ph.png\"", 0},
      {"荷兰", "\"nl.png\"", 0},
      {"马来西亚", "\"my.png\"", 0},
      {"泰国", "\"th.png\"", 0},
      {"新加坡", "\"sg.png\"", 0},
      {"火星", "\"unknown.png\"", 0},
      {"", "\"unknown.png\"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.area);
    EXPECT_EQ(FlagValueForArea(c.area), c.flag);
    EXPECT_EQ(AreaIndexOf(std::string("area,") + c.area + "|nasname,n"), c.list);
  }
}

struct UsageCase {
  const char* online;
  const char* max;
  int usage;
  const char* text;
  const char* bar;
};

TEST(NodeUsage, PercentTextAndBarAtTheirBoundaries) {
  const UsageCase cases[] = {
      {"21", "100", 21, " 21%", "jdt0.png"}, {"22", "100", 22, " 22%", "jdt1.png"},
      {"41", "100", 41, " 41%", "jdt1.png"}, {"42", "100", 42, " 42%", "jdt2.png"},
      {"61", "100", 61, " 61%", "jdt2.png"}, {"62", "100", 62, " 62%", "jdt3.png"},
      {"81", "100", 81, " 81%", "jdt3.png"}, {"82", "100", 82, " 82%", "jdt4.png"},
      {"150", "100", 150, "150%", "jdt4.png"}, {"0", "100", 0, "  0%", "jdt0.png"},
      {"1", "3", 33, " 33%", "jdt1.png"},    // truncated
      {"2", "3", 66, " 66%", "jdt3.png"},
      {"5", "0", 0, "  0%", "jdt0.png"},     // maxusers 0
      {"5", "", 0, "  0%", "jdt0.png"},      // maxusers missing
      {"", "100", 0, "  0%", "jdt0.png"},
      {"12abc", "40x", 30, " 30%", "jdt1.png"},  // leading digits
      {"abc", "40", 0, "  0%", "jdt0.png"},
      {"5", "abc", 0, "  0%", "jdt0.png"},
      {"2500", "10", 25000, "25000%", "jdt4.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.online) + "/" + c.max);
    int usage = UsagePercent(c.online, c.max);
    EXPECT_EQ(usage, c.usage);
    EXPECT_EQ(UsageText(usage), c.text);
    EXPECT_STREQ(UsageBarImage(usage), c.bar);
  }
}

TEST(NodeRow, ReadsEveryValueTheRowShows) {
  NodeRow row = ReadNodeRow(
      "area,日本|nasname,东京1|IP,10.1.2.3|info,fast|allow,-1|onlineusers,21|maxusers,100|"
      "connecttype,PPTP=1723#OVPN-UDP=10000-20000#SSTP=443#");
  EXPECT_EQ(row.nasname, "东京1");
  EXPECT_EQ(row.info, "fast");
  EXPECT_EQ(row.allow, "-1");
  EXPECT_EQ(row.flag, "\"jpa.png\"");
  EXPECT_EQ(row.usageText, " 21%");
  EXPECT_STREQ(row.barImage, "jdt0.png");
  ASSERT_EQ(row.ports.size(), 3u);
  EXPECT_EQ(row.ports[1].name, "OVPN-UDP");
  EXPECT_EQ(row.ports[1].value, "10000-20000");
  EXPECT_EQ(row.ports[2].value, "443");
  const unsigned char bytes[4] = {10, 1, 2, 3};
  std::uint32_t want;
  std::memcpy(&want, bytes, 4);
  EXPECT_EQ(row.address, want);
}

struct ConnectCase {
  const char* text;
  std::vector<std::pair<std::string, std::string>> entries;
};

TEST(ConnectType, WalksEntriesUntilNoEqualsSign) {
  const ConnectCase cases[] = {
      {"", {}},
      {"PPTP=1723#", {{"PPTP", "1723"}}},
      {"PPTP=1723", {{"PPTP", "1723"}}},  // last entry without "#"
      {"L2TP=1701#IPSEC=500#trailing", {{"L2TP", "1701"}, {"IPSEC", "500"}}},
      {"=5#", {{"", "5"}}},
      {"A=#B=2#", {{"A", ""}, {"B", "2"}}},
      {"0", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = ParseConnectType(c.text);
    ASSERT_EQ(got.size(), c.entries.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].name, c.entries[i].first);
      EXPECT_EQ(got[i].value, c.entries[i].second);
    }
  }
}

std::uint32_t Net(unsigned a, unsigned b, unsigned c, unsigned d) {
  const unsigned char bytes[4] = {static_cast<unsigned char>(a), static_cast<unsigned char>(b),
                                  static_cast<unsigned char>(c), static_cast<unsigned char>(d)};
  std::uint32_t v;
  std::memcpy(&v, bytes, 4);
  return v;
}

TEST(InetAddr, OnlyPlainDottedQuads) {
  EXPECT_EQ(InetAddr("127.0.0.1"), Net(127, 0, 0, 1));
  EXPECT_EQ(InetAddr("255.255.255.254"), Net(255, 255, 255, 254));
  EXPECT_EQ(InetAddr("0.0.0.0"), 0u);
  for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1.2.3.04x", "1..2.3", " 1.2.3.4",
                          "0x7f.0.0.1", "1.2.3.0001", "1.2.3.", "a.b.c.d"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(InetAddr(bad), kInetNone);
  }
}

TEST(NodeListModel, RowIndexByIpIsKeptAcrossRebuildsAndOverwritten) {
  NodeListModel m;
  m.SetAccountReply("yes|srvid,1_area,日本|IP,10.0.0.1;area,日本|IP,10.0.0.2;area,x|IP,bad");
  int index = 0;
  for (const auto& rec : m.Groups()[0]) m.NoteRowAdded(ReadNodeRow(rec), index++);
  EXPECT_EQ(m.RowIndexByIp(Net(10, 0, 0, 2)), 1);
  EXPECT_EQ(m.RowIndexByIp(kInetNone), 2);  // the bad address sits under the error value
  // The "japopt" tab rebuilds the list: 10.0.0.2 is row 1 again, and the
  // entry of the bad address stays from the earlier build.
  index = 0;
  for (const auto& rec : m.Groups()[3]) m.NoteRowAdded(ReadNodeRow(rec), index++);
  EXPECT_EQ(m.RowIndexByIp(Net(10, 0, 0, 1)), 0);
  EXPECT_EQ(m.RowIndexByIp(kInetNone), 2);
  EXPECT_EQ(m.RowIndexByIp(Net(10, 0, 0, 9)), std::nullopt);
  // Two rows of one address: the later one wins.
  m.NoteRowAdded(ReadNodeRow("IP,10.0.0.1"), 7);
  EXPECT_EQ(m.RowIndexByIp(Net(10, 0, 0, 1)), 7);
  // A new reply keeps the map.
  m.SetAccountReply("yes|srvid,1_");
  EXPECT_EQ(m.RowIndexByIp(Net(10, 0, 0, 1)), 7);
}

TEST(NodeListModel, InitialRowSkipsTheFreeNodesForService11) {
  const char* nodes = "_area,免费|IP,1.1.1.1;area,免费|IP,1.1.1.2;area,日本|IP,1.1.1.3";
  NodeListModel m;
  m.SetAccountReply(std::string("yes|srvid,11") + nodes);
  EXPECT_EQ(m.InitialRow("allopt"), 2);
  EXPECT_EQ(m.InitialRow("freeopt"), 0);
  EXPECT_EQ(m.InitialRow("hkopt"), -1);  // empty tab
  EXPECT_EQ(m.InitialRow("nosuchtab"), -1);
  m.SetAccountReply(std::string("yes|srvid,12") + nodes);
  EXPECT_EQ(m.InitialRow("allopt"), 0);
  // Every node free: no row after them.
  m.SetAccountReply("yes|srvid,11_area,免费|IP,1.1.1.1");
  EXPECT_EQ(m.InitialRow("allopt"), -1);
}

}  // namespace

TEST(NodeListModel, RowsOfOneAddressAreFoundBackwardsWithinOneBuild) {
  NodeListModel m;
  m.SetAccountReply("yes|srvid,1_");
  const char* first[] = {"IP,10.0.0.1", "IP,10.0.0.2", "IP,10.0.0.1", "IP,10.0.0.1"};
  for (int i = 0; i < 4; ++i) m.NoteRowAdded(ReadNodeRow(first[i]), i);
  EXPECT_EQ(m.RowIndexByIp(Net(10, 0, 0, 1)), 3);
  EXPECT_EQ(m.SameAddressBefore(3), 2);
  EXPECT_EQ(m.SameAddressBefore(2), 0);
  EXPECT_EQ(m.SameAddressBefore(0), -1);
  EXPECT_EQ(m.SameAddressBefore(1), -1);
  EXPECT_EQ(m.SameAddressBefore(9), -1);
  // A rebuild: the address's first row may point into the old list (row 3
  // is gone, row 0 now holds another address); the caller stops there. It
  // never points forward, which could loop.
  m.NoteRowAdded(ReadNodeRow("IP,10.0.0.2"), 0);
  m.NoteRowAdded(ReadNodeRow("IP,10.0.0.1"), 1);
  EXPECT_EQ(m.SameAddressBefore(1), -1);  // the old row 3 lies after it
  EXPECT_EQ(m.SameAddressBefore(0), -1);  // the old row 1 lies after it
  m.NoteRowAdded(ReadNodeRow("IP,10.0.0.2"), 2);
  EXPECT_EQ(m.SameAddressBefore(2), 0);
}
