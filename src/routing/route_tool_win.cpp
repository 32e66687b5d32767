#include "routing/route_tool.h"

std::string RouteCommandLine(RouteSet set) {
  // Exactly as the route tool has always been called; note the two blanks
  // after the file name and the missing blank in the "addroute.tem" line.
  switch (set) {
    case RouteSet::Add:
      return "rundll32.exe cmroute.dll,SetRoutes /STATIC_FILE_NAME addroute.tem  "
             "/DONT_REQUIRE_URL/IPHLPAPI_ACCESS_DENIED_OK";
    case RouteSet::China:
      return "rundll32.exe cmroute.dll,SetRoutes /STATIC_FILE_NAME china.tem  "
             "/DONT_REQUIRE_URL /IPHLPAPI_ACCESS_DENIED_OK";
    case RouteSet::Delete:
      break;
  }
  return "rundll32.exe cmroute.dll,SetRoutes /STATIC_FILE_NAME delroute.tem  "
         "/DONT_REQUIRE_URL /IPHLPAPI_ACCESS_DENIED_OK";
}

std::string RouteToolFile() { return "cmroute.dll"; }
