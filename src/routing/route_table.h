#pragma once
// Applying and withdrawing the prepared route sets. The tool is started
// hidden and not awaited (each run waits for the one before it, see
// RunRouteTool): whether it succeeded inside is not known here.
//
// Threads: any (connector workers, the settings window).
#include <string>

// Route types (the connectors' routeType).
enum : int {
  ROUTE_IPSCOPE = 0,        // "addroute.tem" before the tunnel, "delroute.tem" after
  ROUTE_IPSCOPE_CHINA = 1,  // "china.tem" once the tunnel is up, never withdrawn
  ROUTE_GLOBAL = 2,
  ROUTE_DOMAIN = 3,
  ROUTE_NONE = 4,
};

// set 1: "china.tem"; anything else: "addroute.tem". Logs
// "Add route table error _code<n>" when the tool could not be started.
void AddRoute(int set);
// Starts the tool with "delroute.tem"; true when it was started. Logs
// "delete route table error _code<n>" otherwise.
bool DeleteRoute();

// The route work of each step of a connection, by route type, shared by the
// connectors so that types 2 to 4 never reach the tool.
void RoutesBeforeTunnel(int routeType);  // type 0: AddRoute(0)
void RoutesTunnelUp(int routeType);      // type 1: AddRoute(1)
void RoutesTunnelDown(int routeType);    // type 0: DeleteRoute (failure or end)
