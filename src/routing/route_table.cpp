/*
 * Maps route types to route-tool runs. The connector steps call RoutesBeforeTunnel, RoutesTunnelUp
 * and RoutesTunnelDown, which reach AddRoute or DeleteRoute, and these start RunRouteTool.
 */
#include "routing/route_table.h"

#include "routing/route_tool.h"
#include "routing/run_process.h"
#include "shell/log.h"

namespace {

// Runs in order with the tool's earlier runs, not awaited itself.
bool StartTool(RouteSet set) { return RunRouteTool(set); }

}  // namespace

void AddRoute(int set) {
  // The logged code is this thread's RunProcessLastError, which is 2 when the tool file was
  // missing.
  if (!StartTool(set == 1 ? RouteSet::China : RouteSet::Add))
    WriteLog("Add route table error _code" + std::to_string(RunProcessLastError()));
}

bool DeleteRoute() {
  if (StartTool(RouteSet::Delete)) return true;
  WriteLog("delete route table error _code" + std::to_string(RunProcessLastError()));
  return false;
}

void RoutesBeforeTunnel(int routeType) {
  if (routeType == ROUTE_IPSCOPE) AddRoute(0);
}

void RoutesTunnelUp(int routeType) {
  if (routeType == ROUTE_IPSCOPE_CHINA) AddRoute(1);
}

void RoutesTunnelDown(int routeType) {
  if (routeType == ROUTE_IPSCOPE) DeleteRoute();
}
