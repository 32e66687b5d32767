// The devservice's generated sign-in replies read by the client's node list
// model: every node comes back with its area list, flag, usage and ports;
// a refresh answers a changed list; the accounts' expiry dates sit where
// the expiry reminder draws its line.
#include <gtest/gtest.h>

#include <set>

#include "accounts.h"
#include "mainwnd/node_list_model.h"
#include "node_generator.h"
#include "settings/date_helpers.h"

namespace {

// Account data whose node list is generated with n nodes rather than listed.
devservice::AccountData Generated(size_t n) {
  return devservice::LoadAccountData(R"({"generate": {"nodes": )" + std::to_string(n) + "}}");
}

// A refresh adds loginLog "0"; the refresh test shows that a reply with it carries a changed node
// list.
std::map<std::string, std::string> SignIn(const std::string& user, bool refresh = false) {
  std::map<std::string, std::string> f = {{"username", user}, {"password", "pw"}, {"locale", "chs"}};
  if (refresh) f["loginLog"] = "0";
  return f;
}

TEST(GeneratedNodes, EveryCountReadsBackCompletely) {
  // Counts from zero to 10000, so both the empty list and a very large one must read back whole.
  for (size_t n : {0, 1, 9, 500, 2000, 10000}) {
    SCOPED_TRACE(n);
    auto data = Generated(n);
    NodeListModel model;
    model.SetAccountReply(devservice::AnswerSignIn(data, SignIn("free11")));
    EXPECT_EQ(model.Account().srvid, "11");
    EXPECT_EQ(model.Account().srvtype, "free");
    // Group 0 holds every node in reply order; the other groups hold subsets, checked at the end
    // of the loop.
    ASSERT_EQ(model.Groups()[0].size(), n);
    std::set<std::string> flags, bars, usageTexts, protocols;
    std::set<int> areas;
    size_t refused = 0, ranges = 0;
    for (size_t j = 0; j < n; ++j) {
      const std::string& record = model.Groups()[0][j];
      NodeRow row = ReadNodeRow(record);
      ASSERT_EQ(row.nasname, "节点" + std::to_string(j));
      ASSERT_NE(row.address, kInetNone) << row.ip;
      // Areas cycle through kGeneratedAreas by index, and each node has 1 + j % 8 ports, so node 7
      // has 8 ports and node 8 is back to 1.
      ASSERT_EQ(row.area, devservice::kGeneratedAreas[j % devservice::kGeneratedAreas.size()]);
      ASSERT_EQ(row.flag, FlagValueForArea(row.area));
      ASSERT_EQ(row.ports.size(), 1 + j % 8);
      ASSERT_EQ(row.connecttype.back(), '#');
      for (const auto& p : row.ports) {
        protocols.insert(p.name);
        ranges += p.value.find('-') != std::string::npos;
      }
      flags.insert(row.flag);
      bars.insert(row.barImage);
      usageTexts.insert(row.usageText);
      areas.insert(AreaIndexOf(record));
      refused += row.allow == "-1";
    }
    // Only at 500 nodes or more do the generator's cycles cover every flag, area list, bar image,
    // protocol and usage text, so smaller counts skip these set sizes.
    if (n >= 500) {
      EXPECT_EQ(flags.size(), 19u);  // every flag and "unknown"
      EXPECT_EQ(areas.size(), 9u);   // every area list, and none
      EXPECT_EQ(bars.size(), 5u);
      EXPECT_EQ(protocols.size(), 8u);
      EXPECT_GT(ranges, 0u);
      EXPECT_GT(refused, 0u);
      // Usage texts are right-aligned to four characters, e.g. "  0%" and " 21%", with "150%"
      // filling all four.
      for (const char* t : {" 21%", " 22%", " 41%", " 42%", " 61%", " 62%", " 81%", " 82%", "150%", "  0%"})
        EXPECT_TRUE(usageTexts.count(t)) << t;
      // With srvid "11" the list opens on the first node after the free ones.
      EXPECT_EQ(model.InitialRow("allopt"), static_cast<int>(model.Groups()[1].size()));
    }
    // Every record in a group a > 0 must belong to area a; group 0 is exempt because it holds all
    // nodes.
    for (int a = 0; a < kAreaCount; ++a) {
      for (const auto& rec : model.Groups()[a]) ASSERT_EQ(a == 0 || AreaIndexOf(rec) == a, true);
    }
  }
}

TEST(GeneratedNodes, ARefreshAnswersAChangedList) {
  auto data = Generated(9);
  // The same arguments twice give the same list; adding the refresh flag changes it, and changing
  // the third argument from 0 to 1 changes it again.
  auto first = ParseAccountReply(devservice::AnswerSignIn(data, SignIn("vip"), 0, 1700000000));
  auto again = ParseAccountReply(devservice::AnswerSignIn(data, SignIn("vip"), 0, 1700000000));
  auto refreshed = ParseAccountReply(devservice::AnswerSignIn(data, SignIn("vip", true), 0, 1700000000));
  auto second = ParseAccountReply(devservice::AnswerSignIn(data, SignIn("vip", true), 1, 1700000000));
  EXPECT_EQ(first.groups[0], again.groups[0]);
  ASSERT_EQ(refreshed.groups[0].size(), 9u);
  EXPECT_NE(refreshed.groups[0], first.groups[0]);
  EXPECT_NE(second.groups[0], refreshed.groups[0]);
  // Moved on by one node, and the node that stayed shows another usage.
  EXPECT_EQ(GetField(refreshed.groups[0][0], "nasname"), "节点1");
  EXPECT_EQ(GetField(refreshed.groups[0][8], "nasname"), "节点9");
  // The same node, 节点1, is compared across the two replies: refreshed index 0 against first index
  // 1.
  EXPECT_NE(ReadNodeRow(refreshed.groups[0][0]).usageText, ReadNodeRow(first.groups[0][1]).usageText);
  EXPECT_EQ(refreshed.account.srvid, first.account.srvid);
}

TEST(GeneratedNodes, ExpiryDatesOnBothSidesOfTheReminderLine) {
  auto data = Generated(1);
  // A fixed "now" makes each generated expiry an exact number of hours away.
  const int64_t now = 1800000000;
  struct Case {
    const char* user;
    int64_t hours;
  } cases[] = {{"vip_past", -1}, {"vip_71h", 71}, {"vip_72h", 72}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    auto reply = ParseAccountReply(devservice::AnswerSignIn(data, SignIn(c.user), 0, now));
    EXPECT_EQ(reply.account.srvtype, "vip");
    int64_t expiry = ParseExpiry(reply.account.expiration);
    ASSERT_GT(expiry, 0) << reply.account.expiration;
    EXPECT_EQ(HoursBetween(expiry, now), c.hours);
    // Reading 30 seconds later must give the same whole-hour count.
    EXPECT_EQ(HoursBetween(expiry, now + 30), c.hours);  // read a little later
  }
}

}  // namespace
