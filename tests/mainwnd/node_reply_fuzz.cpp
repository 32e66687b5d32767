// The reply split and the row values under arbitrary bytes: never crash,
// every area list is a sub-list of the list of all nodes, every value read
// is a piece of its record.
#include <cstddef>
#include <cstdint>
#include <string>

#include "mainwnd/node_list_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string in(reinterpret_cast<const char*>(data), size);
  ParsedReply p = ParseAccountReply(in);
  size_t inAreas = 0;
  for (int i = 1; i < kAreaCount; ++i) inAreas += p.groups[i].size();
  if (inAreas > p.groups[0].size()) __builtin_trap();
  for (const auto& record : p.groups[0]) {
    if (in.find(record) == std::string::npos) __builtin_trap();
    int area = AreaIndexOf(record);
    if (area > 0) {
      if (p.groups[area].empty()) __builtin_trap();
    }
    NodeRow row = ReadNodeRow(record);
    for (const std::string* v : {&row.area, &row.nasname, &row.ip, &row.connecttype}) {
      if (record.find(*v) == std::string::npos) __builtin_trap();
    }
    if (row.usage < 0) __builtin_trap();
    if (row.address != kInetNone && row.ip.size() > 15) __builtin_trap();
  }
  NodeListModel m;
  m.SetAccountReply(in);
  for (const char* tab : kAreaTabs) {
    int r = m.InitialRow(tab);
    if (r >= 0 && static_cast<size_t>(r) >= m.Groups()[AreaIndexOfTab(tab)].size()) __builtin_trap();
  }
  return 0;
}
