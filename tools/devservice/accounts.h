#pragma once
// The service's account data (a JSON file) and its sign-in answers.
// Loaded once; read-only afterwards, so any thread may answer.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace devservice {

struct Account {
  std::string password;
  std::string srvtype, expiration, srvid;
  // Set when the file says "+72h" / "-1h": the expiration is written at
  // answer time, that many hours from then (plus one minute, so a client
  // counting whole hours within the next minute gets exactly this number).
  std::optional<int> expirationHours;
  std::string refuse;  // when set, sign-in is refused with this message
};

// The fields of one node in the service's order; a field the file leaves
// out is left out of the reply too.
struct Node {
  std::vector<std::pair<std::string, std::string>> fields;
};

// The node keys in the order the service writes them.
inline constexpr const char* kNodeKeys[] = {"area",        "nasname",  "IP",         "info",
                                            "allow",       "onlineusers", "maxusers", "connecttype"};
// The protocol names a "connecttype" entry may carry.
inline constexpr const char* kProtocolNames[] = {"PPTP",      "L2TP",      "OVPN-UDP", "OVPN-TCP",
                                                 "OVPN-UDP+", "OVPN-TCP+", "IPSEC",    "SSTP"};

struct AccountData {
  std::map<std::string, Account> accounts;
  std::vector<Node> nodes;
  // Answered to a refresh ("loginLog=0") instead of `nodes` when set.
  std::optional<std::vector<Node>> refreshNodes;
  // Set by "generate": the node list is made, and every refresh answers the
  // next generation of it (see node_generator.h).
  std::optional<size_t> generatedCount;
  std::string badLoginMessage = "用户名或密码错误";
  // "raw_replies": path ("/raw/<name>") -> the reply text, sent byte for
  // byte to a readable sign-in of a known account at that path. Not checked
  // like "nodes": tests use it for replies the service must never send.
  std::map<std::string, std::string> rawReplies;
};

// Throws std::runtime_error with a readable reason on a bad file, also for
// a value the client could not read back: one holding "|" or ";" (or "_"
// in an account field), a key text that the client's field search would
// find before the field's own key, or a "connecttype" that is not a row of
// "<protocol name>=<port or low-high>#".
AccountData LoadAccountData(const std::string& jsonText);

// Empty when the node's fields read back unambiguously, else why not.
std::string CheckNode(const Node& node);

// "yes|srvtype,..|expiration,..|srvid,.._<nodes>" or "no|<message>".
// `refreshes`: how many refreshes the service answered before this one
// (selects the generation of a generated list); `now`: seconds since 1970.
std::string AnswerSignIn(const AccountData& data, const std::map<std::string, std::string>& fields,
                         size_t refreshes, int64_t now);
// The same at the current time, as a first sign-in.
std::string AnswerSignIn(const AccountData& data, const std::map<std::string, std::string>& fields);

// The raw reply listed for `path`, when the fields name a known account with
// its password; otherwise none (the request is answered as usual).
std::optional<std::string> RawReply(const AccountData& data, const std::string& path,
                                    const std::map<std::string, std::string>& fields);

// The node records of a reply, joined by ";".
std::string NodeRecords(const std::vector<Node>& nodes);

}  // namespace devservice
