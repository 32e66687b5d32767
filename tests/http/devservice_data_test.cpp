// The devservice's data file: values the client could not read back are
// refused at load time with a reason; what it accepts comes back as written.
#include <gtest/gtest.h>

#include "accounts.h"

namespace {

// One input that LoadAccountData must refuse, with a fragment its error text must contain; an
// empty reason instead means the input must load.
struct BadCase {
  const char* json;
  const char* reason;  // a piece of the error text
};

TEST(DevServiceData, RefusesValuesThatMisleadTheClient) {
  // Each entry breaks one rule: a separator inside a value, a value quoting a key name, a
  // malformed connecttype list, an unknown key, a bad expiration form, an inconsistent generate,
  // or a raw_replies entry outside /raw/.
  const BadCase cases[] = {
      {R"({"nodes": [{"area": "日本|香港"}]})", "holds \"|\""},
      {R"({"nodes": [{"info": "a;b"}]})", "holds \";\""},
      {R"({"nodes": [{"area": "IP land", "IP": "10.0.0.1"}]})", "key text \"IP\""},
      {R"({"nodes": [{"info": "ask maxusers", "maxusers": "1"}]})", "key text \"maxusers\""},
      {R"({"nodes": [{"nasname": "n", "connecttype": "PPTP=1723"}]})", "without its \"#\""},
      {R"({"nodes": [{"connecttype": "0"}]})", "without its \"#\""},
      {R"({"nodes": [{"connecttype": "PPTP#"}]})", "no \"=\""},
      {R"({"nodes": [{"connecttype": "WIREGUARD=51820#"}]})", "unknown protocol"},
      {R"({"nodes": [{"connecttype": "PPTP=17x3#"}]})", "no number"},
      {R"({"nodes": [{"connecttype": "PPTP=1-#"}]})", "no number"},
      {R"({"nodes": [{"port": "1"}]})", "unknown key \"port\""},
      {R"({"accounts": [{"username": "u", "srvtype": "vip_x"}]})", "holds \"_\""},
      {R"({"accounts": [{"username": "u", "srvtype": "srvid"}]})", "key text \"srvid\""},
      {R"({"accounts": [{"username": "u", "expiration": "+7d"}]})", ""},  // no hours form: kept as written
      {R"({"accounts": [{"username": "u", "expiration": "+x1h"}]})", "no \"+<hours>h\""},
      {R"({"generate": {"nodes": -1}})", "\"generate\" needs"},
      {R"({"generate": {"nodes": 3}, "nodes": []})", "no \"nodes\""},
      {R"({"refresh_nodes": [{"info": "|"}]})", "holds \"|\""},
      // Raw replies: only under /raw/, one plain name, a text.
      {R"({"raw_replies": ["yes|"]})", "\"raw_replies\" is not an object"},
      {R"({"raw_replies": {"/login.php": "yes|"}})", "is not /raw/"},
      {R"({"raw_replies": {"/raw/": "yes|"}})", "is not /raw/"},
      {R"({"raw_replies": {"/raw/a/../b": "yes|"}})", "is not /raw/"},
      {R"({"raw_replies": {"/raw/x": 3}})", "is not a text"},
      {R"j({"raw_replies": {"/raw/x": "yes|a;b|c\r\n\"../$(id)"}})j", ""},  // any text at all
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // An empty reason marks an input that must load without throwing.
    if (std::string(c.reason).empty()) {
      EXPECT_NO_THROW(devservice::LoadAccountData(c.json));
      continue;
    }
    // Only std::runtime_error is caught here; another exception type escapes and fails the test.
    try {
      devservice::LoadAccountData(c.json);
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      // The reason only has to appear somewhere in the message, not match it whole.
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

TEST(DevServiceData, AcceptedNodesComeBackAsWrittenMissingFieldsLeftOut) {
  auto data = devservice::LoadAccountData(
      R"({"accounts": [{"username": "u", "password": "p", "srvtype": "vip", "expiration": "2027-01-01",)"
      R"( "srvid": "3"}],)"
      R"( "nodes": [{"area": "日本区", "IP": "10.0.0.1", "onlineusers": 5,)"
      R"( "connecttype": "OVPN-UDP=10000-20000#SSTP=443#"}],)"
      R"( "refresh_nodes": [{"area": "日本"}]})");
  // The reply gives the account fields joined by | with the password left out, then _ and the
  // node's fields in the order written; node fields absent from the data, such as info or nasname,
  // are left out, not sent empty.
  std::map<std::string, std::string> in = {{"username", "u"}, {"password", "p"}};
  EXPECT_EQ(devservice::AnswerSignIn(data, in, 0, 0),
            "yes|srvtype,vip|expiration,2027-01-01|srvid,3_"
            "area,日本区|IP,10.0.0.1|onlineusers,5|connecttype,OVPN-UDP=10000-20000#SSTP=443#");
  // With loginLog=0 the node part comes from refresh_nodes instead of nodes.
  in["loginLog"] = "0";
  EXPECT_EQ(devservice::AnswerSignIn(data, in, 0, 0), "yes|srvtype,vip|expiration,2027-01-01|srvid,3_area,日本");
}

// A raw reply is handed out only when both its exact path and a known account's credentials match.
TEST(DevServiceData, ARawReplyGoesOnlyToAKnownAccountAtItsPath) {
  auto data = devservice::LoadAccountData(
      R"({"accounts": [{"username": "u", "password": "p", "srvtype": "vip"}],)"
      R"( "raw_replies": {"/raw/x": "yes|a\nb;|"}})");
  const std::map<std::string, std::string> right = {{"username", "u"}, {"password", "p"}};
  const std::map<std::string, std::string> wrong = {{"username", "u"}, {"password", "q"}};
  // The stored text comes back untouched, newline and separators included.
  EXPECT_EQ(devservice::RawReply(data, "/raw/x", right), std::optional<std::string>("yes|a\nb;|"));
  // A wrong password gets nothing here, not the raw text.
  EXPECT_EQ(devservice::RawReply(data, "/raw/x", wrong), std::nullopt);
  EXPECT_EQ(devservice::RawReply(data, "/raw/y", right), std::nullopt);
  // A path outside the raw_replies keys, even the sign-in path, gets no raw reply.
  EXPECT_EQ(devservice::RawReply(data, "/login.php", right), std::nullopt);
}

}  // namespace
