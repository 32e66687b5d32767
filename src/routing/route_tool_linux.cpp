#include "routing/route_tool.h"

// volan-route is deployed beside the client, one level above RouteDir.
std::string RouteCommandLine(RouteSet set) {
  return std::string("../volan-route --file ") + RouteSetFile(set);
}

std::string RouteToolFile() { return "../volan-route"; }
