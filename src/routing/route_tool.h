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
