/*
 * Talks to the kernel's routing table over a NETLINK_ROUTE socket opened in the constructor.
 * MainRoutes dumps the IPv4 main-table routes; FindDefault picks from that list, and Apply uses it
 * to check who holds a place before building an add or delete and sending it through Request,
 * which waits for the kernel's acknowledgement. seq_ numbers each message so replies to other
 * requests are skipped.
 */
#include <arpa/inet.h>
#include <errno.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "route_netlink.h"

namespace {

// Header, route message and 128 bytes of attribute room; Apply adds at most four 4-byte attributes
// of 8 bytes each.
struct RouteRequest {
  nlmsghdr nh;
  rtmsg rt;
  char attrs[128];
};

// Appends one attribute; the whole request is addressed through its own
// object so the compiler can see the attribute area's real size.
void AddAttr(RouteRequest* req, unsigned short type, const void* data, unsigned short len) {
  char* base = reinterpret_cast<char*>(req);
  const size_t at = NLMSG_ALIGN(req->nh.nlmsg_len);
  // An attribute that would not fit is dropped silently, leaving the message as it was.
  if (at + RTA_LENGTH(len) > sizeof *req) return;
  rtattr head{};
  head.rta_type = type;
  head.rta_len = static_cast<unsigned short>(RTA_LENGTH(len));
  std::memcpy(base + at, &head, sizeof head);
  std::memcpy(base + at + RTA_LENGTH(0), data, len);
  // From a length of 28 (16-byte header plus 12-byte rtmsg), a 4-byte RTA_DST is written at offset
  // 28 with rta_len 8, and the length becomes 36.
  req->nh.nlmsg_len = static_cast<__u32>(at + RTA_ALIGN(head.rta_len));
}

}  // namespace

RouteNetlink::RouteNetlink() {
  fd_ = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
}

RouteNetlink::~RouteNetlink() {
  if (fd_ >= 0) close(fd_);
}

std::optional<std::vector<TableRoute>> RouteNetlink::MainRoutes(std::string* error) {
  struct {
    nlmsghdr nh;
    rtmsg rt;
  } req{};
  req.nh.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
  req.nh.nlmsg_type = RTM_GETROUTE;
  // A dump reply arrives as several messages, possibly over several recv calls, ended by
  // NLMSG_DONE.
  req.nh.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  req.nh.nlmsg_seq = seq_++;
  req.rt.rtm_family = AF_INET;
  if (send(fd_, &req, req.nh.nlmsg_len, 0) < 0) {
    *error = std::string("netlink send: ") + std::strerror(errno);
    return std::nullopt;
  }
  std::vector<TableRoute> routes;
  alignas(nlmsghdr) char buf[32768];
  for (;;) {
    ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = std::string("netlink receive: ") + std::strerror(errno);
      return std::nullopt;
    }
    int left = static_cast<int>(n);
    for (auto* nh = reinterpret_cast<nlmsghdr*>(buf); NLMSG_OK(nh, left);
         nh = NLMSG_NEXT(nh, left)) {
      if (nh->nlmsg_seq != req.nh.nlmsg_seq) continue;
      if (nh->nlmsg_type == NLMSG_DONE) return routes;
      if (nh->nlmsg_type == NLMSG_ERROR) {
        *error = "netlink: route dump refused";
        return std::nullopt;
      }
      if (nh->nlmsg_type != RTM_NEWROUTE) continue;
      auto* rt = static_cast<rtmsg*>(NLMSG_DATA(nh));
      if (rt->rtm_family != AF_INET) continue;
      TableRoute r;
      r.prefixLength = rt->rtm_dst_len;
      r.protocol = rt->rtm_protocol;
      // rtm_table holds only 8 bits, so an RTA_TABLE attribute, when present, overrides it for the
      // main-table check below.
      std::uint32_t table = rt->rtm_table;
      int alen = static_cast<int>(RTM_PAYLOAD(nh));
      for (auto* a = RTM_RTA(rt); RTA_OK(a, alen); a = RTA_NEXT(a, alen)) {
        // Only 4-byte attributes are read; addresses are turned into host order, interface and
        // metric are native values. A route without RTA_PRIORITY keeps metric 0.
        if (RTA_PAYLOAD(a) != 4) continue;
        std::uint32_t v;
        std::memcpy(&v, RTA_DATA(a), 4);
        switch (a->rta_type) {
          case RTA_DST: r.dest = ntohl(v); break;
          case RTA_GATEWAY: r.gateway = ntohl(v); break;
          case RTA_OIF: r.ifIndex = v; break;
          case RTA_PRIORITY: r.metric = v; break;
          case RTA_TABLE: table = v; break;
          default: break;
        }
      }
      if (table == RT_TABLE_MAIN) routes.push_back(r);
    }
  }
}

std::optional<DefaultRoute> RouteNetlink::FindDefault(std::string* error) {
  std::optional<std::vector<TableRoute>> routes = MainRoutes(error);
  if (!routes) return std::nullopt;
  const TableRoute* best = nullptr;
  for (const TableRoute& r : *routes) {
    // A default route has prefix length 0; one without an output interface cannot supply ifIndex
    // and is passed over.
    if (r.prefixLength != 0 || r.ifIndex == 0) continue;
    // Strict less-than keeps the first of equal-metric routes; finding none returns nullopt
    // without setting error.
    if (!best || r.metric < best->metric) best = &r;
  }
  if (!best) return std::nullopt;
  return DefaultRoute{best->gateway, best->ifIndex};
}

bool RouteNetlink::Request(void* msg, std::uint32_t len, std::string* error) {
  auto* nh = static_cast<nlmsghdr*>(msg);
  nh->nlmsg_seq = seq_++;
  if (send(fd_, msg, len, 0) < 0) {
    *error = std::string("netlink send: ") + std::strerror(errno);
    return false;
  }
  alignas(nlmsghdr) char buf[8192];
  for (;;) {
    ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = std::string("netlink receive: ") + std::strerror(errno);
      return false;
    }
    int left = static_cast<int>(n);
    for (auto* r = reinterpret_cast<nlmsghdr*>(buf); NLMSG_OK(r, left); r = NLMSG_NEXT(r, left)) {
      // Only the NLMSG_ERROR acknowledgement with this request's sequence ends the wait; its error
      // is 0 on success or a negative errno.
      if (r->nlmsg_seq != nh->nlmsg_seq || r->nlmsg_type != NLMSG_ERROR) continue;
      int code = static_cast<nlmsgerr*>(NLMSG_DATA(r))->error;
      if (code == 0) return true;
      // Deleting a route that is not there reports -ESRCH, which counts as removed.
      if (nh->nlmsg_type == RTM_DELROUTE && code == -ESRCH) return true;
      *error = std::strerror(-code);
      return false;
    }
  }
}

ApplyResult RouteNetlink::Apply(const RouteEntry& e, std::string* error) {
  RouteRequest req{};
  req.nh.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
  req.nh.nlmsg_type = e.add ? RTM_NEWROUTE : RTM_DELROUTE;
  req.nh.nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK;
  if (e.add) {
    // The kernel knows a route by destination, prefix and metric. Only a
    // route of ours in that place may be replaced; anything else there is
    // the user's and stays.
    std::optional<std::vector<TableRoute>> routes = MainRoutes(error);
    if (!routes) return ApplyResult::Failed;
    bool ours = false;
    for (const TableRoute& r : *routes) {
      // A missing metric is compared as 0, the metric a route added without one gets.
      if (r.dest != e.dest || r.prefixLength != e.prefixLength || r.metric != e.metric.value_or(0))
        continue;
      if (r.protocol != kVolanRouteProtocol) {
        *error = "a route that is not ours is there; left as it is";
        return ApplyResult::NotOurs;
      }
      ours = true;
    }
    // Exclusive create: a route someone adds meanwhile is not overwritten.
    req.nh.nlmsg_flags |= NLM_F_CREATE | (ours ? NLM_F_REPLACE : NLM_F_EXCL);
  }
  req.rt.rtm_family = AF_INET;
  req.rt.rtm_dst_len = static_cast<unsigned char>(e.prefixLength);
  req.rt.rtm_table = RT_TABLE_MAIN;
  // On removal the kernel matches the protocol too: only ours can go.
  req.rt.rtm_protocol = kVolanRouteProtocol;
  // For removal, scope NOWHERE and type UNSPEC leave these fields out of the kernel's match, so
  // destination, prefix, protocol and the attributes given decide which route goes.
  req.rt.rtm_scope = e.add ? RT_SCOPE_UNIVERSE : RT_SCOPE_NOWHERE;
  req.rt.rtm_type = e.add ? RTN_UNICAST : RTN_UNSPEC;
  std::uint32_t dst = htonl(e.dest);
  AddAttr(&req, RTA_DST, &dst, 4);
  if (e.gateway) {
    std::uint32_t gw = htonl(*e.gateway);
    AddAttr(&req, RTA_GATEWAY, &gw, 4);
  }
  if (e.ifIndex) AddAttr(&req, RTA_OIF, &*e.ifIndex, 4);
  if (e.metric) AddAttr(&req, RTA_PRIORITY, &*e.metric, 4);
  return Request(&req, req.nh.nlmsg_len, error) ? ApplyResult::Done : ApplyResult::Failed;
}
