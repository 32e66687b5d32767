#include "routing/route_tool.h"

#include <mutex>

#include "routing/run_process.h"
#include "shell/log.h"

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

namespace {

// The last run, kept to be waited for by the next. Never destroyed: a run may
// still go on while the program ends.
struct LastRun {
  std::mutex lock;
  platform::ChildProcess child;
};

LastRun& Last() {
  static LastRun* last = new LastRun;
  return *last;
}

}  // namespace

bool RunRouteTool(RouteSet set) {
  LastRun& last = Last();
  // Held across the wait and the start, so starts keep their order.
  std::lock_guard<std::mutex> hold(last.lock);
  if (last.child.Valid() && !last.child.Wait(kRouteRunWaitMs))
    WriteLog(std::string("route tool still running, starting ") + RouteSetFile(set));
  last.child.Release();
  platform::ChildProcess child =
      RunProcess(RouteCommandLine(set), "route", nullptr, nullptr, nullptr, RouteToolFile());
  if (!child.Valid()) return false;
  last.child = std::move(child);
  return true;
}
