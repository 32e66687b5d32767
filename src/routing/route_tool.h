#pragma once
// The program that applies a route set, and its command lines. Windows: the
// Connection Manager route tool through rundll32; Linux: our own volan-route
// beside the client. Both run with RouteDir as working directory. Any thread.
#include <string>

enum class RouteSet { Add, China, Delete };

// The .tem file of a set: "addroute.tem", "china.tem", "delroute.tem".
const char* RouteSetFile(RouteSet set);
// The whole command line that applies `set`.
std::string RouteCommandLine(RouteSet set);
// The file that must exist in the route folder before a start is tried.
std::string RouteToolFile();

// Starts the tool on `set` hidden, with RouteDir as working directory, once
// its previous run has ended: a withdrawal started right after an addition
// must not finish first and leave the set behind. Runs of every connector
// (and of consecutive AUTO attempts) go through here in start order. The wait
// for the previous run is bounded by kRouteRunWaitMs; a run still going after
// that is left to itself (logged) and the new one starts. False when the tool
// could not be started (RunProcessLastError says why). Any thread.
inline constexpr int kRouteRunWaitMs = 15000;
bool RunRouteTool(RouteSet set);
