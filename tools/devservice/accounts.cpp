/*
 * Loads the development service's account file (JSON) and answers sign-ins from it.
 * LoadAccountData reads the accounts, a node list (given or generated), optional refresh nodes and
 * raw replies. It then checks every account and node, and refuses any value that the client's
 * plain-text reply parsing could misread. AnswerSignIn checks the user name and password, writes
 * the account section, and picks the node list from the "loginLog" field and the refresh count.
 * RawReply returns a stored reply only to a caller with valid credentials.
 */
#include "accounts.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <ctime>
#include <stdexcept>

#include "node_generator.h"

namespace devservice {
namespace {

// A missing or null key gives "", and a string gives its text. Any other value gives its JSON
// text, so 8080 becomes "8080" and true becomes "true".
std::string Text(const nlohmann::json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return {};
  if (it->is_string()) return it->get<std::string>();
  return it->dump();  // numbers are fine as their text
}

[[noreturn]] void Refuse(const std::string& what) { throw std::runtime_error("accounts: " + what); }

bool Holds(const std::string& text, const char* piece) { return text.find(piece) != std::string::npos; }

// The client finds a key as plain text anywhere in the record: a later key's
// text inside an earlier field would be found first.
std::string Misleads(const std::vector<std::pair<std::string, std::string>>& fields) {
  for (size_t i = 0; i < fields.size(); ++i) {
    const auto& [key, value] = fields[i];
    for (const char* sep : {"|", ";"}) {
      if (Holds(value, sep)) return key + " value \"" + value + "\" holds \"" + sep + "\"";
    }
    for (size_t k = i + 1; k < fields.size(); ++k) {
      if (Holds(value, fields[k].first.c_str()))
        return key + " value \"" + value + "\" holds the key text \"" + fields[k].first + "\"";
    }
  }
  return "";
}

// Accepts 1 to 5 decimal digits with no sign. So "", "12a" and "123456" all fail.
bool Digits(const std::string& s) {
  if (s.empty() || s.size() > 5) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Every entry must end with "#". An empty text passes, "L2TP=1701#OVPN-UDP=1000-2000#" passes, and
// "L2TP=1701" fails. Names must match kProtocolNames exactly, and a range needs digits on both
// sides of the dash, so "1-" fails.
std::string CheckConnectType(const std::string& text) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t hash = text.find('#', pos);
    if (hash == std::string::npos) return "connecttype \"" + text + "\": an entry without its \"#\"";
    std::string entry = text.substr(pos, hash - pos);
    size_t eq = entry.find('=');
    if (eq == std::string::npos) return "connecttype entry \"" + entry + "\" has no \"=\"";
    std::string name = entry.substr(0, eq), port = entry.substr(eq + 1);
    bool known = false;
    for (const char* p : kProtocolNames) known = known || name == p;
    if (!known) return "connecttype entry \"" + entry + "\": unknown protocol";
    size_t dash = port.find('-');
    bool ok = dash == std::string::npos
                  ? Digits(port)
                  : Digits(port.substr(0, dash)) && Digits(port.substr(dash + 1));
    if (!ok) return "connecttype entry \"" + entry + "\": the port is no number or low-high range";
    pos = hash + 1;
  }
  return "";
}

// Keys not in kNodeKeys are refused. The fields are stored in kNodeKeys order, not the file's
// order, so replies list them in one fixed order.
Node ReadNode(const nlohmann::json& n) {
  Node node;
  for (auto it = n.begin(); it != n.end(); ++it) {
    bool known = false;
    for (const char* k : kNodeKeys) known = known || it.key() == k;
    if (!known) Refuse("a node has the unknown key \"" + it.key() + "\"");
  }
  for (const char* key : kNodeKeys) {
    if (n.contains(key)) node.fields.emplace_back(key, Text(n, key));
  }
  return node;
}

Account ReadAccount(const nlohmann::json& a) {
  Account acc{Text(a, "password"), Text(a, "srvtype"), Text(a, "expiration"), Text(a, "srvid"),
              std::nullopt, Text(a, "refuse")};
  const std::string& e = acc.expiration;
  // "+72h" gives 72 and "-1h" gives -1. Clearing the text leaves only the hours to be used at
  // answer time. "+h" is refused because its digit part is empty.
  if (!e.empty() && (e[0] == '+' || e[0] == '-') && e.back() == 'h') {
    std::string hours = e.substr(1, e.size() - 2);
    if (!Digits(hours)) Refuse("expiration \"" + e + "\" is no \"+<hours>h\" or \"-<hours>h\"");
    acc.expirationHours = std::stoi(hours) * (e[0] == '-' ? -1 : 1);
    acc.expiration.clear();
  }
  return acc;
}

// Only srvtype, expiration and srvid are checked. The "_" test runs only when Misleads found
// nothing, so one reason is reported.
void CheckAccount(const std::string& name, const Account& a) {
  std::vector<std::pair<std::string, std::string>> fields = {
      {"srvtype", a.srvtype}, {"expiration", a.expiration}, {"srvid", a.srvid}};
  std::string why = Misleads(fields);
  for (const auto& [key, value] : fields) {
    // The account section ends at the reply's first "_".
    if (why.empty() && Holds(value, "_")) why = key + " value \"" + value + "\" holds \"_\"";
  }
  if (!why.empty()) Refuse("account \"" + name + "\": " + why);
}

std::string ExpiryText(int hours, int64_t now) {
  // The 60-second margin keeps a client that counts whole hours on the requested number. For
  // example, hours=72 gives now+259260.
  std::time_t t = static_cast<std::time_t>(now + int64_t{hours} * 3600 + 60);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

}  // namespace

// connecttype is checked only when the fields passed Misleads, and its result is returned as it
// is.
std::string CheckNode(const Node& node) {
  std::string why = Misleads(node.fields);
  if (!why.empty()) return why;
  for (const auto& [key, value] : node.fields) {
    if (key == "connecttype") return CheckConnectType(value);
  }
  return "";
}

AccountData LoadAccountData(const std::string& jsonText) {
  // Parsing with exceptions off yields a discarded value on bad text, which is refused as not an
  // object.
  nlohmann::json doc = nlohmann::json::parse(jsonText, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) Refuse("not a JSON object");
  AccountData data;
  if (doc.contains("bad_login_message")) data.badLoginMessage = Text(doc, "bad_login_message");
  if (doc.contains("accounts")) {
    const auto& list = doc["accounts"];
    if (!list.is_array()) Refuse("\"accounts\" is not a list");
    for (const auto& a : list) {
      if (!a.is_object()) Refuse("an account is not an object");
      std::string name = Text(a, "username");
      if (name.empty()) Refuse("an account has no username");
      // A repeated username replaces the earlier account.
      data.accounts[name] = ReadAccount(a);
    }
  }
  auto readNodes = [&](const char* key) {
    std::vector<Node> nodes;
    const auto& list = doc[key];
    if (!list.is_array()) Refuse(std::string("\"") + key + "\" is not a list");
    for (const auto& n : list) {
      if (!n.is_object()) Refuse("a node is not an object");
      nodes.push_back(ReadNode(n));
    }
    return nodes;
  };
  if (doc.contains("nodes")) data.nodes = readNodes("nodes");
  if (doc.contains("refresh_nodes")) data.refreshNodes = readNodes("refresh_nodes");
  if (doc.contains("generate")) {
    const auto& g = doc["generate"];
    // The count must be an unsigned integer of at most 60000, and the file may not also give nodes
    // or refresh nodes.
    if (!g.is_object() || !g.contains("nodes") || !g["nodes"].is_number_unsigned() ||
        g["nodes"].get<size_t>() > 60000)
      Refuse("\"generate\" needs {\"nodes\": <count up to 60000>}");
    if (doc.contains("nodes") || doc.contains("refresh_nodes"))
      Refuse("\"generate\" makes the nodes: no \"nodes\" or \"refresh_nodes\" beside it");
    data.generatedCount = g["nodes"].get<size_t>();
    data.nodes = GenerateNodes(*data.generatedCount);
    // emplace keeps an account from the file when a generated one has the same name.
    for (auto& [name, account] : GeneratedAccounts()) data.accounts.emplace(name, account);
  }
  if (doc.contains("raw_replies")) {
    const auto& raw = doc["raw_replies"];
    if (!raw.is_object()) Refuse("\"raw_replies\" is not an object of path: text");
    for (auto it = raw.begin(); it != raw.end(); ++it) {
      const std::string& path = it.key();
      const std::string prefix = "/raw/";
      // The path must be "/raw/" followed by at least one letter, digit, "-", "_" or ".". So
      // "/raw/" and "/raw/x/y" are refused, while "/raw/a.b" is accepted.
      bool named = path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
      for (size_t i = prefix.size(); named && i < path.size(); ++i) {
        const char c = path[i];
        named = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '_' || c == '.';
      }
      if (!named) Refuse("raw reply path \"" + path + "\" is not /raw/<letters, digits, -_.>");
      if (!it.value().is_string()) Refuse("raw reply \"" + path + "\" is not a text");
      data.rawReplies[path] = it.value().get<std::string>();
    }
  }
  // The checks run after everything is read, so generated accounts and nodes are checked too. Node
  // numbers in messages start at 1.
  for (const auto& [name, account] : data.accounts) CheckAccount(name, account);
  auto check = [](const std::vector<Node>& nodes) {
    for (size_t i = 0; i < nodes.size(); ++i) {
      std::string why = CheckNode(nodes[i]);
      if (!why.empty()) Refuse("node " + std::to_string(i + 1) + ": " + why);
    }
  };
  check(data.nodes);
  if (data.refreshNodes) check(*data.refreshNodes);
  return data;
}

std::optional<std::string> RawReply(const AccountData& data, const std::string& path,
                                    const std::map<std::string, std::string>& fields) {
  // Returns nothing when the path is unknown or the credentials are missing or wrong. An account's
  // refuse text does not block its raw reply.
  auto raw = data.rawReplies.find(path);
  if (raw == data.rawReplies.end()) return std::nullopt;
  auto user = fields.find("username");
  auto pass = fields.find("password");
  if (user == fields.end() || pass == fields.end()) return std::nullopt;
  auto acc = data.accounts.find(user->second);
  if (acc == data.accounts.end() || acc->second.password != pass->second) return std::nullopt;
  return raw->second;
}

// Records are joined by ";" and fields by "|", each field written as key,value. For example, two
// nodes {area:A, IP:1} and {area:B} give "area,A|IP,1;area,B". An empty list gives "".
std::string NodeRecords(const std::vector<Node>& nodes) {
  std::string out;
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (i) out += ";";
    for (size_t f = 0; f < nodes[i].fields.size(); ++f) {
      if (f) out += "|";
      out += nodes[i].fields[f].first + "," + nodes[i].fields[f].second;
    }
  }
  return out;
}

std::string AnswerSignIn(const AccountData& data, const std::map<std::string, std::string>& fields,
                         size_t refreshes, int64_t now) {
  auto user = fields.find("username");
  auto pass = fields.find("password");
  // Missing fields and a wrong user or password all give the same bad-login message. The account's
  // refuse text is checked only after the credentials.
  if (user == fields.end() || pass == fields.end()) return "no|" + data.badLoginMessage;
  auto acc = data.accounts.find(user->second);
  if (acc == data.accounts.end() || acc->second.password != pass->second) {
    return "no|" + data.badLoginMessage;
  }
  if (!acc->second.refuse.empty()) return "no|" + acc->second.refuse;
  const Account& a = acc->second;
  // Expiry given in hours is turned into a date at answer time from `now`.
  const std::string expiration = a.expirationHours ? ExpiryText(*a.expirationHours, now) : a.expiration;
  std::string reply = "yes|srvtype," + a.srvtype + "|expiration," + expiration + "|srvid," + a.srvid + "_";
  auto log = fields.find("loginLog");
  // A refresh is only "loginLog" equal to "0". A generated list then answers generation
  // refreshes+1, refresh nodes come next, and the base list is used otherwise.
  const bool refresh = log != fields.end() && log->second == "0";
  if (refresh && data.generatedCount) return reply + NodeRecords(GenerateNodes(*data.generatedCount, refreshes + 1));
  if (refresh && data.refreshNodes) return reply + NodeRecords(*data.refreshNodes);
  return reply + NodeRecords(data.nodes);
}

std::string AnswerSignIn(const AccountData& data, const std::map<std::string, std::string>& fields) {
  // Answers as a first sign-in, with zero refreshes, at the current time in whole seconds since
  // 1970.
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  return AnswerSignIn(data, fields, 0, now);
}

}  // namespace devservice
