#pragma once
// The main window's model of the service's nodes: the accepted sign-in reply
// split into the account fields and the nine area lists, and the values one
// list row shows for a node record. Pure text work, no controls, so a row
// builder and the tests use the same answers.
//
// Threads: the model belongs to the UI thread (it is rebuilt there after
// each sign-in or refresh). The free functions are pure; any thread.
//
// Texts are UTF-8. A record is "key,value|key,value|..."; the reply is
// "yes|" + account fields + "_" + records joined by ";".
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The value of `key` in a record: the first occurrence of the key text
// anywhere in the record (plain, case-sensitive), then the first "," from
// there, then the text up to the next "|" or the end. The search is on
// purpose this loose: a key text inside an earlier value is found first, as
// the service's other clients read it. A record without the key text at all
// gives "" (so a missing "maxusers" reads as empty, never as another field).
std::string GetField(std::string_view record, std::string_view key);

struct AccountInfo {
  std::string srvtype;
  std::string expiration;
  std::string srvid;
};

inline constexpr int kAreaCount = 9;
// Tab control names by area index; index 0 holds every node.
inline constexpr std::array<const char*, kAreaCount> kAreaTabs = {
    "allopt", "freeopt", "americaopt", "japopt", "hkopt",
    "Taiwanopt", "Koreaopt", "Chinaopt", "Europeopt"};
// The word in a record's area field that puts it into list 1..8, tested in
// this order; the first word found decides.
inline constexpr std::array<const char*, kAreaCount - 1> kAreaWords = {
    "免费", "美国", "日本", "香港", "台湾", "韩国", "中国", "欧洲"};

// Area list index 1..8 of a record (by the text before its first "|"), or 0
// when no area word is in it (the node is only in the list of all nodes).
int AreaIndexOf(std::string_view record);
// Index of a tab name in kAreaTabs, or -1.
int AreaIndexOfTab(std::string_view tabName);

using NodeGroups = std::array<std::vector<std::string>, kAreaCount>;

struct ParsedReply {
  AccountInfo account;
  NodeGroups groups;
};

// Splits an accepted reply. The first four characters (status word and "|")
// are skipped, the account section runs to the first "_", the records
// follow, separated by ";". A reply without "_" has no nodes; a reply of
// four characters or fewer has neither account fields nor nodes. An empty
// piece between two ";" is a record like any other (it lands in list 0).
ParsedReply ParseAccountReply(std::string_view reply);

// Appends one record to list 0 and to the list of its area word, if any.
void AddToGroups(NodeGroups& groups, std::string record);
void ClearGroups(NodeGroups& groups);

// The flag image for an area text, quotes included (the bkimage value):
// "\"hongkong.png\"" ... or "\"unknown.png\"".
std::string FlagValueForArea(std::string_view area);

// onlineusers * 100 / maxusers (truncated) when both texts are non-empty and
// maxusers reads as non-zero; each text counts its leading decimal digits
// (0 when none). Otherwise 0.
int UsagePercent(std::string_view onlineusers, std::string_view maxusers);
// "jdt0.png" (<= 21) ... "jdt4.png" (>= 82).
const char* UsageBarImage(int usage);
// The usage label: "%3d%%".
std::string UsageText(int usage);

struct ConnectTypeEntry {
  std::string name;   // a protocol name ("PPTP" ... "SSTP")
  std::string value;  // a port or a "low-high" range, as sent
};
// The entries of a "connecttype" text: name before "=", value up to the next
// "#" or the end; stops when no further "=" follows.
std::vector<ConnectTypeEntry> ParseConnectType(std::string_view connecttype);

// Everything one row of the list shows or keeps hidden, read from a record.
struct NodeRow {
  std::string area, nasname, ip, info, allow, onlineusers, maxusers, connecttype;
  std::string flag;      // FlagValueForArea(area)
  int usage = 0;         // UsagePercent
  std::string usageText; // UsageText(usage)
  const char* barImage = "jdt0.png";
  std::vector<ConnectTypeEntry> ports;  // ParseConnectType(connecttype)
  std::uint32_t address = 0;  // InetAddr(ip)
};
NodeRow ReadNodeRow(std::string_view record);

// What inet_addr gives for a dotted text: the address in network byte order,
// or kInetNone (0xFFFFFFFF) when the text is no dotted IPv4 address.
inline constexpr std::uint32_t kInetNone = 0xFFFFFFFFu;
std::uint32_t InetAddr(std::string_view dotted);

// The model the main window keeps. Row indexes are those of the shown list.
class NodeListModel {
 public:
  // Stores the reply and splits it (the groups are replaced; RowIndexByIp
  // is kept).
  void SetAccountReply(std::string reply);
  const std::string& AccountReply() const { return reply_; }
  const AccountInfo& Account() const { return parsed_.account; }
  const NodeGroups& Groups() const { return parsed_.groups; }

  // Notes that a row for `record` is appended at index `rowIndex` of the
  // shown list: RowIndexByIp of its address becomes that index. The map is
  // never cleared; a later row overwrites an earlier one of the same
  // address, and an address that is no dotted IPv4 text is kept under
  // kInetNone.
  void NoteRowAdded(const NodeRow& row, int rowIndex);
  void NoteRowAdded(std::uint32_t address, int rowIndex);
  // The row index noted for an address (network order), if any.
  std::optional<int> RowIndexByIp(std::uint32_t address) const;
  // The row noted for the same address before row `rowIndex` was, or -1.
  // Several nodes may share a server: a latency result belongs to each of
  // their rows, found from RowIndexByIp backwards. After a rebuild the first
  // row of an address may still point to a row of the old list; the caller
  // checks each row's address and stops at one that differs.
  int SameAddressBefore(int rowIndex) const;

  // The row to select when a tab is shown: for "allopt" with srvid "11" the
  // first row after the free nodes; otherwise row 0. -1 for an empty list.
  int InitialRow(std::string_view tabName) const;

 private:
  std::string reply_;
  ParsedReply parsed_;
  std::unordered_map<std::uint32_t, int> rowIndexByIp_;
  std::vector<int> sameAddressBefore_;  // by row index
};
