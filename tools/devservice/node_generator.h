#pragma once
// Made-up node lists and accounts for the client's main window: any number
// of nodes cycling through every area word and flag word (and none), usage
// at the bar's boundaries, nodes the account may not use, and "connecttype"
// rows of every protocol with single ports and ranges. Pure; any thread.
//
// The data file asks for them with  "generate": {"nodes": N}.
#include <cstddef>
#include <vector>

#include "accounts.h"

namespace devservice {

// Generation 0 is what a sign-in answers; a refresh answers generation
// k = 1, 2, ...: the list moved on by k nodes (the first k gone, k new ones
// at the end) and every usage figure shifted, so the client sees a change.
//
// Node i of generation k is made from j = i + k:
//   area         kGeneratedAreas[j % size]
//   nasname      "节点<j>"; info "线路<j>"
//   IP           10.100.(j / 256).(j % 256)   (j < 65,536)
//   allow        "-1" when j % 7 == 3, else "1"
//   online/max   usage cycle of 11 on (j + k): 21 22 41 42 61 62 81 82 150
//                of 100, then maxusers "0", then maxusers left out
//   connecttype  1 + j % 8 entries starting at protocol j % 8; OpenVPN
//                protocols of odd j carry a range, each entry ends in "#"
std::vector<Node> GenerateNodes(size_t count, size_t generation = 0);

// The accounts that go with a generated list (password "pw" each):
// "free11" (free, srvid "11"), "vip_past" (expired an hour ago),
// "vip_71h", "vip_72h" (that many hours ahead), "vip" (a year ahead).
std::vector<std::pair<std::string, Account>> GeneratedAccounts();

extern const std::vector<const char*> kGeneratedAreas;

}  // namespace devservice
