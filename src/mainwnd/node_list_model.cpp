/*
 * Splits the service's sign-in reply into account fields and nine area lists of node records, and
 * derives each row's display values (flag, usage, bar, ports, address) from one record.
 * NodeListModel keeps the reply together with its parse. It also maps addresses to rows as the
 * window appends them, chaining rows that share an address so that one latency result can reach
 * each of them.
 */
#include "mainwnd/node_list_model.h"

#include <cstdio>
#include <cstring>

std::string GetField(std::string_view record, std::string_view key) {
  size_t at = record.find(key);
  if (at == std::string_view::npos) return {};
  size_t comma = record.find(',', at);
  if (comma == std::string_view::npos) return {};
  size_t bar = record.find('|', comma + 1);
  if (bar == std::string_view::npos) return std::string(record.substr(comma + 1));
  return std::string(record.substr(comma + 1, bar - comma - 1));
}

int AreaIndexOf(std::string_view record) {
  // Only the text before the first "|" is searched; a record without "|" is searched whole.
  std::string_view area = record.substr(0, record.find('|'));
  for (size_t i = 0; i < kAreaWords.size(); ++i) {
    // Shifted by one because list 0 is the list of all nodes.
    if (area.find(kAreaWords[i]) != std::string_view::npos) return static_cast<int>(i) + 1;
  }
  return 0;
}

int AreaIndexOfTab(std::string_view tabName) {
  for (size_t i = 0; i < kAreaTabs.size(); ++i) {
    if (tabName == kAreaTabs[i]) return static_cast<int>(i);
  }
  return -1;
}

void ClearGroups(NodeGroups& groups) {
  for (auto& list : groups) list.clear();
}

void AddToGroups(NodeGroups& groups, std::string record) {
  int area = AreaIndexOf(record);
  // Copied into its area list first, so the move into list 0 comes last.
  if (area > 0) groups[area].push_back(record);
  groups[0].push_back(std::move(record));
}

namespace {

// Byte offset after the first `count` UTF-8 characters (the service counts
// characters, and a stray lead byte must not make us cut inside one).
size_t SkipChars(std::string_view text, size_t count) {
  // Example: "中国" is two 3-byte characters; skipping one character steps over the lead byte and
  // its two continuation bytes, and returns 3.
  size_t i = 0;
  for (size_t n = 0; n < count && i < text.size(); ++n) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return i;
}

}  // namespace

ParsedReply ParseAccountReply(std::string_view reply) {
  ParsedReply out;
  // start never exceeds reply.size(), so the substr calls below cannot throw.
  size_t start = SkipChars(reply, 4);
  size_t underscore = reply.find('_');
  std::string_view account;
  std::string_view nodes;
  if (underscore == std::string_view::npos) {
    account = reply.substr(start);
  } else {
    // If "_" falls inside the skipped prefix, the account section stays empty, but the nodes after
    // "_" are still read.
    if (underscore >= start) account = reply.substr(start, underscore - start);
    nodes = reply.substr(underscore + 1);
  }
  out.account.srvtype = GetField(account, "srvtype");
  out.account.expiration = GetField(account, "expiration");
  out.account.srvid = GetField(account, "srvid");
  // A trailing ";" ends the loop without adding an empty record, while ";;" inside the section
  // adds one.
  while (!nodes.empty()) {
    size_t semi = nodes.find(';');
    AddToGroups(out.groups, std::string(nodes.substr(0, semi)));
    if (semi == std::string_view::npos) break;
    nodes.remove_prefix(semi + 1);
  }
  return out;
}

std::string FlagValueForArea(std::string_view area) {
  static constexpr std::pair<const char*, const char*> kFlags[] = {
      {"香港", "hongkong.png"}, {"日本", "jpa.png"},    {"韩国", "korea.png"},
      {"美国", "usa.png"},      {"英国", "uk.png"},     {"台湾", "taiwan.png"},
      {"电信", "cha.png"},      {"联通", "unicom.png"}, {"中国", "cn.png"},
      {"澳大利亚", "au.png"},   {"德国", "de.png"},     {"俄罗斯", "ru.png"},
      {"法国", "fr.png"},       {"菲律宾", "ph.png"},   {"荷兰", "nl.png"},
      {"马来西亚", "my.png"},   {"泰国", "th.png"},     {"新加坡", "sg.png"},
  };
  // The first word in table order wins. Example: the area "中国电信" matches "电信" before "中国" and gets
  // "\"cha.png\"".
  for (const auto& [word, file] : kFlags) {
    if (area.find(word) != std::string_view::npos) return std::string("\"") + file + "\"";
  }
  return "\"unknown.png\"";
}

namespace {

// Leading decimal digits as a number, 0 when none; saturates instead of
// overflowing on absurdly long digit runs.
long long LeadingNumber(std::string_view text) {
  long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    // Once v reaches 100000000000, further digits are ignored, so v stays below 10^12 and online *
    // 100 cannot overflow.
    if (v < 100000000000LL) v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

int UsagePercent(std::string_view onlineusers, std::string_view maxusers) {
  if (onlineusers.empty() || maxusers.empty()) return 0;
  long long online = LeadingNumber(onlineusers);
  long long max = LeadingNumber(maxusers);
  // A maxusers text without leading digits reads as 0 and gives 0 instead of dividing by zero.
  if (max == 0) return 0;
  // Example: onlineusers "37" and maxusers "150" give 3700 / 150 = 24. The result is capped at
  // 2000000000 so that it fits in an int.
  long long usage = online * 100 / max;
  return usage > 2000000000LL ? 2000000000 : static_cast<int>(usage);
}

const char* UsageBarImage(int usage) {
  // Example: usage 24 gets "jdt1.png"; any value above 81, including those over 100, gets
  // "jdt4.png".
  if (usage <= 21) return "jdt0.png";
  if (usage <= 41) return "jdt1.png";
  if (usage <= 61) return "jdt2.png";
  if (usage <= 81) return "jdt3.png";
  return "jdt4.png";
}

std::string UsageText(int usage) {
  char buf[32];
  // At least three columns wide, so 5 gives "  5%"; larger values widen the text.
  std::snprintf(buf, sizeof buf, "%3d%%", usage);
  return buf;
}

std::vector<ConnectTypeEntry> ParseConnectType(std::string_view text) {
  std::vector<ConnectTypeEntry> out;
  size_t pos = 0;
  while (pos < text.size()) {
    // Example: "PPTP=1723#L2TP=1701" gives {PPTP, 1723} and {L2TP, 1701}. The name is everything
    // from pos up to the "=", so "A=1#B#C=2" gives the second name "B#C".
    size_t eq = text.find('=', pos);
    if (eq == std::string_view::npos) break;
    size_t hash = text.find('#', eq + 1);
    std::string_view value =
        hash == std::string_view::npos ? text.substr(eq + 1) : text.substr(eq + 1, hash - eq - 1);
    out.push_back({std::string(text.substr(pos, eq - pos)), std::string(value)});
    if (hash == std::string_view::npos) break;
    pos = hash + 1;
  }
  return out;
}

std::uint32_t InetAddr(std::string_view dotted) {
  // Strict dotted quad: four decimal parts 0..255, nothing else. (The
  // system's inet_addr also takes octal, hex and short forms; a node's
  // address goes into files and command lines, so only the plain form is an
  // address here.)
  std::uint32_t parts[4];
  size_t part = 0, digits = 0;
  std::uint32_t cur = 0;
  for (char c : dotted) {
    if (c >= '0' && c <= '9') {
      if (++digits > 3) return kInetNone;
      cur = cur * 10 + static_cast<std::uint32_t>(c - '0');
    } else if (c == '.') {
      // Rejects an empty part (a leading or doubled dot), a part over 255, and a fourth dot.
      if (digits == 0 || cur > 255 || part == 3) return kInetNone;
      parts[part++] = cur;
      cur = 0;
      digits = 0;
    } else {
      return kInetNone;
    }
  }
  if (part != 3 || digits == 0 || cur > 255) return kInetNone;
  parts[3] = cur;
  // Network byte order: the first part is the lowest-addressed byte.
  unsigned char bytes[4] = {static_cast<unsigned char>(parts[0]),
                            static_cast<unsigned char>(parts[1]),
                            static_cast<unsigned char>(parts[2]),
                            static_cast<unsigned char>(parts[3])};
  std::uint32_t value;
  static_assert(sizeof value == sizeof bytes);
  // memcpy keeps the bytes in memory order, so the value is in network order on any host.
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

NodeRow ReadNodeRow(std::string_view record) {
  NodeRow row;
  row.area = GetField(record, "area");
  row.nasname = GetField(record, "nasname");
  row.ip = GetField(record, "IP");
  row.info = GetField(record, "info");
  row.allow = GetField(record, "allow");
  row.onlineusers = GetField(record, "onlineusers");
  row.maxusers = GetField(record, "maxusers");
  row.connecttype = GetField(record, "connecttype");
  row.flag = FlagValueForArea(row.area);
  row.usage = UsagePercent(row.onlineusers, row.maxusers);
  row.usageText = UsageText(row.usage);
  row.barImage = UsageBarImage(row.usage);
  row.ports = ParseConnectType(row.connecttype);
  row.address = InetAddr(row.ip);
  return row;
}

void NodeListModel::SetAccountReply(std::string reply) {
  reply_ = std::move(reply);
  // Parsed from the stored member, because the argument has been moved from.
  parsed_ = ParseAccountReply(reply_);
}

void NodeListModel::NoteRowAdded(const NodeRow& row, int rowIndex) {
  NoteRowAdded(row.address, rowIndex);
}

void NodeListModel::NoteRowAdded(std::uint32_t address, int rowIndex) {
  if (rowIndex < 0) return;
  auto [it, added] = rowIndexByIp_.try_emplace(address, rowIndex);
  // before is the address's previous row, or -1 when the address is new.
  const int before = added ? -1 : it->second;
  it->second = rowIndex;
  // Grown with -1 so that rows never noted read as having no earlier row. Example: an address
  // noted at row 2 and then at row 5 gives entry 5 = 2. After a rebuild, the same address noted at
  // row 1 while the map still holds 5 gives -1, since 5 is not earlier.
  if (sameAddressBefore_.size() <= static_cast<size_t>(rowIndex))
    sameAddressBefore_.resize(static_cast<size_t>(rowIndex) + 1, -1);
  // Only an earlier row can come before; a larger index is the old list's.
  sameAddressBefore_[static_cast<size_t>(rowIndex)] = before < rowIndex ? before : -1;
}

int NodeListModel::SameAddressBefore(int rowIndex) const {
  // Rows beyond the noted range read as -1 instead of indexing out of bounds.
  if (rowIndex < 0 || static_cast<size_t>(rowIndex) >= sameAddressBefore_.size()) return -1;
  return sameAddressBefore_[static_cast<size_t>(rowIndex)];
}

std::optional<int> NodeListModel::RowIndexByIp(std::uint32_t address) const {
  auto it = rowIndexByIp_.find(address);
  if (it == rowIndexByIp_.end()) return std::nullopt;
  return it->second;
}

int NodeListModel::InitialRow(std::string_view tabName) const {
  int area = AreaIndexOfTab(tabName);
  if (area < 0) return -1;
  size_t count = parsed_.groups[area].size();
  size_t row = 0;
  // Example: 3 free nodes among 10 give row 3; 10 free nodes among 10 give -1.
  if (area == 0 && parsed_.account.srvid == "11") row = parsed_.groups[1].size();
  return row < count ? static_cast<int>(row) : -1;
}
