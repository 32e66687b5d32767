// volan-route: applies a route set file (.tem) to the IPv4 routing table.
//   volan-route --file <name.tem>
// The whole file is checked before any route is touched. "default" gateway
// and interface are those of the current default route. Routes this tool
// adds carry its own protocol mark; a route without it (the user's) is never
// replaced or removed: an ADD that would replace one is refused.
// Exit: 0 every route applied; 1 some could not be; 2 bad use or bad file.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/fs.h"
#include "route_netlink.h"
#include "routing/ipv4_text.h"
#include "routing/route_file.h"

int main(int argc, char** argv) {
  if (argc != 3 || std::strcmp(argv[1], "--file") != 0) {
    std::fprintf(stderr, "usage: volan-route --file <routes.tem>\n");
    return 2;
  }
  std::optional<std::string> text = platform::ReadFileBytes(argv[2], 64u << 20);
  if (!text) {
    std::fprintf(stderr, "volan-route: cannot read %s\n", argv[2]);
    return 2;
  }
  RouteFile file = ParseRouteFile(*text);
  if (file.errorLine) {
    std::fprintf(stderr, "volan-route: %s line %d: %s; nothing applied\n", argv[2],
                 file.errorLine, file.error.c_str());
    return 2;
  }
  RouteNetlink nl;
  if (!nl.Open()) {
    std::fprintf(stderr, "volan-route: no netlink socket\n");
    return 1;
  }
  std::optional<DefaultRoute> def;
  bool defLooked = false;
  int failed = 0;
  for (RouteEntry e : file.entries) {
    // Only additions need the default route's gateway and interface: a
    // removal names the route by destination (and by what the file gives).
    if (e.add && (!e.gateway || !e.ifIndex)) {
      if (!defLooked) {
        std::string error;
        def = nl.FindDefault(&error);
        defLooked = true;
        if (!def) std::fprintf(stderr, "volan-route: no default route %s\n", error.c_str());
      }
      if (!def) {
        ++failed;
        continue;
      }
      if (!e.gateway && def->gateway) e.gateway = def->gateway;
      if (!e.ifIndex) e.ifIndex = def->ifIndex;
    }
    std::string error;
    if (nl.Apply(e, &error) != ApplyResult::Done) {
      ++failed;
      std::fprintf(stderr, "volan-route: %s %s/%d: %s\n", e.add ? "ADD" : "REMOVE",
                   FormatIPv4(e.dest).c_str(), e.prefixLength, error.c_str());
    }
  }
  return failed ? 1 : 0;
}
