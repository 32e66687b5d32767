#pragma once
// The service's account data (a JSON file) and its sign-in answers.
// Loaded once; read-only afterwards, so any thread may answer.
#include <map>
#include <string>
#include <vector>

namespace devservice {

struct Account {
  std::string password;
  std::string srvtype, expiration, srvid;
  std::string refuse;  // when set, sign-in is refused with this message
};

struct Node {
  std::string area, nasname, ip, info, allow, onlineusers, maxusers, connecttype;
};

struct AccountData {
  std::map<std::string, Account> accounts;
  std::vector<Node> nodes;
  std::string badLoginMessage = "用户名或密码错误";
};

// Throws std::runtime_error with a readable reason on a bad file.
AccountData LoadAccountData(const std::string& jsonText);

// "yes|srvtype,..|expiration,..|srvid,.._<nodes>" or "no|<message>".
std::string AnswerSignIn(const AccountData& data, const std::map<std::string, std::string>& fields);

}  // namespace devservice
