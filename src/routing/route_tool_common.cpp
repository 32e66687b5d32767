#include "routing/route_tool.h"

const char* RouteSetFile(RouteSet set) {
  switch (set) {
    case RouteSet::Add:
      return "addroute.tem";
    case RouteSet::China:
      return "china.tem";
    case RouteSet::Delete:
      break;
  }
  return "delroute.tem";
}
