#pragma once
// The kernel's IPv4 routing table (main table) through rtnetlink.
// One thread at a time per RouteNetlink object.
#include <cstdint>
#include <optional>
#include <string>

#include "routing/route_file.h"

struct DefaultRoute {
  std::uint32_t gateway = 0;  // host order; 0 when the route has none
  std::uint32_t ifIndex = 0;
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
  // Adds (or replaces) or removes one route; "default" fields already filled
  // in by the caller. A route to remove that is not there counts as removed.
  bool Apply(const RouteEntry& e, std::string* error);

 private:
  bool Request(void* msg, std::uint32_t len, std::string* error);
  int fd_ = -1;
  std::uint32_t seq_ = 1;
};
