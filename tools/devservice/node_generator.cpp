/*
 * Builds deterministic node lists and a fixed set of accounts from an index alone, with no input
 * files. Each field of a node comes from j = i + generation, so a later generation is the earlier
 * list shifted by that many nodes. Usage depends on j + generation instead, so it also changes for
 * nodes that stay. The area list is shared with callers through the header.
 */
#include "node_generator.h"

#include <string>

namespace devservice {

// Every area word of the tabs and every flag word, alone and in the
// combinations whose order matters, and areas with no word at all.
const std::vector<const char*> kGeneratedAreas = {
    "免费香港", "美国", "日本", "香港", "台湾", "韩国", "中国电信", "中国联通", "中国",
    "欧洲英国", "英国", "澳大利亚", "德国", "俄罗斯", "法国", "菲律宾", "荷兰", "马来西亚",
    "泰国", "新加坡", "欧洲", "免费", "电信", "联通", "其他", ""};

namespace {

// Indexed by the usage cycle position u when u < 9; positions 9 and 10 are handled separately in
// GenerateNodes.
const int kUsage[] = {21, 22, 41, 42, 61, 62, 81, 82, 150};
constexpr size_t kUsageCycle = 11;  // the nine above, maxusers 0, maxusers left out

std::string Port(size_t protocol, size_t j) {
  static const char* kPorts[] = {"1723", "1701", "1194", "443", "1195", "8443", "500", "443"};
  // Protocol indices 2 through 5 count as OpenVPN here; for those and an odd j the port is a
  // range, e.g. protocol 2 gives "12000-22000".
  bool openvpn = protocol >= 2 && protocol <= 5;
  if (openvpn && j % 2 == 1) return std::to_string(10000 + protocol * 1000) + "-" +
                                    std::to_string(20000 + protocol * 1000);
  return kPorts[protocol];
}

}  // namespace

std::vector<Node> GenerateNodes(size_t count, size_t generation) {
  std::vector<Node> out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const size_t j = i + generation;
    const std::string n = std::to_string(j);
    Node node;
    auto add = [&](const char* key, std::string value) { node.fields.emplace_back(key, std::move(value)); };
    add("area", kGeneratedAreas[j % kGeneratedAreas.size()]);
    add("nasname", "节点" + n);
    add("IP", "10.100." + std::to_string((j / 256) % 256) + "." + std::to_string(j % 256));
    add("info", "线路" + n);
    add("allow", j % 7 == 3 ? "-1" : "1");
    // Adding generation twice shifts usage by 2k between generations, e.g. node 0 of generation 0
    // has u = 0 (21 of 100), of generation 1 u = 2 (41 of 100).
    size_t u = (j + generation) % kUsageCycle;
    if (u < 9) {
      add("onlineusers", std::to_string(kUsage[u]));
      add("maxusers", "100");
    } else if (u == 9) {
      add("onlineusers", "5");
      add("maxusers", "0");
    } else {
      add("onlineusers", "5");  // maxusers left out
    }
    std::string types;
    // From 1 to 8 entries: j = 3 lists protocols 3, 4, 5 and 6, each ending in "#".
    for (size_t e = 0; e < 1 + j % 8; ++e) {
      size_t protocol = (j + e) % 8;
      types += std::string(kProtocolNames[protocol]) + "=" + Port(protocol, j) + "#";
    }
    add("connecttype", types);
    out.push_back(std::move(node));
  }
  return out;
}

std::vector<std::pair<std::string, Account>> GeneratedAccounts() {
  auto account = [](const char* srvtype, const char* srvid, int hours) {
    Account a;
    a.password = "pw";
    a.srvtype = srvtype;
    a.srvid = srvid;
    // A negative hour count puts the expiry in the past, as for "vip_past".
    a.expirationHours = hours;
    return a;
  };
  return {
      {"free11", account("free", "11", 24 * 365)},
      {"vip_past", account("vip", "1", -1)},
      {"vip_71h", account("vip", "2", 71)},
      {"vip_72h", account("vip", "3", 72)},
      {"vip", account("vip", "4", 24 * 365)},
  };
}

}  // namespace devservice
