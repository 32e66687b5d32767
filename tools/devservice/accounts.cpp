#include "accounts.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace devservice {
namespace {

std::string Text(const nlohmann::json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return {};
  if (it->is_string()) return it->get<std::string>();
  return it->dump();  // numbers are fine as their text
}

}  // namespace

AccountData LoadAccountData(const std::string& jsonText) {
  nlohmann::json doc = nlohmann::json::parse(jsonText, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) throw std::runtime_error("accounts: not a JSON object");
  AccountData data;
  if (doc.contains("bad_login_message")) data.badLoginMessage = Text(doc, "bad_login_message");
  if (doc.contains("accounts")) {
    const auto& list = doc["accounts"];
    if (!list.is_array()) throw std::runtime_error("accounts: \"accounts\" is not a list");
    for (const auto& a : list) {
      if (!a.is_object()) throw std::runtime_error("accounts: an account is not an object");
      std::string name = Text(a, "username");
      if (name.empty()) throw std::runtime_error("accounts: an account has no username");
      Account acc{Text(a, "password"), Text(a, "srvtype"), Text(a, "expiration"), Text(a, "srvid"),
                  Text(a, "refuse")};
      data.accounts[name] = acc;
    }
  }
  if (doc.contains("nodes")) {
    const auto& list = doc["nodes"];
    if (!list.is_array()) throw std::runtime_error("accounts: \"nodes\" is not a list");
    for (const auto& n : list) {
      if (!n.is_object()) throw std::runtime_error("accounts: a node is not an object");
      data.nodes.push_back(Node{Text(n, "area"), Text(n, "nasname"), Text(n, "IP"), Text(n, "info"),
                                Text(n, "allow"), Text(n, "onlineusers"), Text(n, "maxusers"),
                                Text(n, "connecttype")});
    }
  }
  return data;
}

std::string AnswerSignIn(const AccountData& data,
                         const std::map<std::string, std::string>& fields) {
  auto user = fields.find("username");
  auto pass = fields.find("password");
  if (user == fields.end() || pass == fields.end()) return "no|" + data.badLoginMessage;
  auto acc = data.accounts.find(user->second);
  if (acc == data.accounts.end() || acc->second.password != pass->second) {
    return "no|" + data.badLoginMessage;
  }
  if (!acc->second.refuse.empty()) return "no|" + acc->second.refuse;
  const Account& a = acc->second;
  std::string reply = "yes|srvtype," + a.srvtype + "|expiration," + a.expiration + "|srvid," +
                      a.srvid + "_";
  for (size_t i = 0; i < data.nodes.size(); ++i) {
    const Node& n = data.nodes[i];
    if (i) reply += ";";
    reply += "area," + n.area + "|nasname," + n.nasname + "|IP," + n.ip + "|info," + n.info +
             "|allow," + n.allow + "|onlineusers," + n.onlineusers + "|maxusers," + n.maxusers +
             "|connecttype," + n.connecttype;
  }
  return reply;
}

}  // namespace devservice
