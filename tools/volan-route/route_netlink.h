#pragma once
// The kernel's IPv4 routing table (main table) through rtnetlink.
// One thread at a time per RouteNetlink object.
//
// Every route this tool adds carries its own routing protocol number
// (kVolanRouteProtocol), so that it can tell its routes from the user's:
// it never replaces and never removes a route without that mark.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "routing/route_file.h"

// The rtm_protocol value of our routes ("ip route" shows "proto 118").
constexpr std::uint8_t kVolanRouteProtocol = 118;

struct DefaultRoute {
  std::uint32_t gateway = 0;  // host order; 0 when the route has none
  std::uint32_t ifIndex = 0;
};

// One route of the main table, as far as this tool needs to know it.
struct TableRoute {
  std::uint32_t dest = 0;  // host order
  int prefixLength = 0;
  std::uint32_t metric = 0;
  std::uint32_t gateway = 0;  // host order; 0 when none
  std::uint32_t ifIndex = 0;
  std::uint8_t protocol = 0;
};

enum class ApplyResult {
  Done,
  NotOurs,  // a route of someone else holds the place: left as it is
  Failed,
};

class RouteNetlink {
 public:
  RouteNetlink();
  ~RouteNetlink();
  RouteNetlink(const RouteNetlink&) = delete;
  RouteNetlink& operator=(const RouteNetlink&) = delete;

  bool Open() const { return fd_ >= 0; }
  // The main table's default route with the lowest metric.
  std::optional<DefaultRoute> FindDefault(std::string* error);
  // The IPv4 routes of the main table.
  std::optional<std::vector<TableRoute>> MainRoutes(std::string* error);
  // Adds one of our routes ("default" fields already filled in by the
  // caller): replaces a route of ours with the same destination and metric,
  // refuses (NotOurs) when such a route is someone else's. Removes only a
  // route of ours; one that is not there counts as removed.
  ApplyResult Apply(const RouteEntry& e, std::string* error);

 private:
  bool Request(void* msg, std::uint32_t len, std::string* error);
  int fd_ = -1;
  std::uint32_t seq_ = 1;
};
