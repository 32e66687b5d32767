#pragma once
// Two network namespaces joined by a veth pair, for ICMP at scale without
// touching the machine's own network: the client side routes a /16 via the
// server side's veth address; the server holds the answering addresses as
// /32 on its loopback and drops the rest (it does not forward). Names carry
// the pid. Root only. Used by the tests and the latency bench; test/bench
// main thread only (Run enters the client namespace on a thread of its own).
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class NetnsLab {
 public:
  // `tag` keeps labs of one process apart.
  explicit NetnsLab(const std::string& tag)
      : client_("volan_w1_" + tag + "_c" + std::to_string(getpid())),
        server_("volan_w1_" + tag + "_s" + std::to_string(getpid())) {}
  ~NetnsLab() {
    if (made_) {
      Sh("ip netns del " + client_ + " 2>/dev/null");
      Sh("ip netns del " + server_ + " 2>/dev/null");
    }
  }

  // 10.100.i/256.i%256 for i in [0, answering) answer; the next `silent`
  // addresses of the same /16 route to the server and are dropped there.
  // `pingGroup`: let every group use ICMP datagram sockets in the client
  // namespace (else only a raw socket works there). Empty on success, else
  // why not.
  std::string Make(size_t answering, size_t silent, bool pingGroup) {
    if (geteuid() != 0) return "needs root for network namespaces";
    if (Sh("ip netns add " + client_) != 0) return "ip netns add failed";
    made_ = true;
    if (Sh("ip netns add " + server_) != 0) return "ip netns add failed";
    const std::string c = "ip -n " + client_ + " ", s = "ip -n " + server_ + " ";
    const std::string steps[] = {
        c + "link set lo up",
        s + "link set lo up",
        c + "link add vc0 type veth peer name vs0 netns " + server_,
        c + "addr add 10.99.0.1/30 dev vc0",
        s + "addr add 10.99.0.2/30 dev vs0",
        c + "link set vc0 up",
        s + "link set vs0 up",
        // Via a gateway, not on-link: unanswered ARP lookups would fill the
        // send buffer.
        c + "route add 10.100.0.0/16 via 10.99.0.2 dev vc0",
    };
    for (const auto& step : steps) {
      if (Sh(step) != 0) return "failed: " + step;
    }
    std::string batch = "/tmp/" + server_ + ".batch";
    {
      std::ofstream out(batch);
      for (size_t i = 0; i < answering; ++i) out << "addr add " << Dotted(i) << "/32 dev lo\n";
    }
    int rc = Sh(s + "-batch " + batch);
    std::remove(batch.c_str());
    if (rc != 0) return "adding the answering addresses failed";
    if (pingGroup &&
        Sh("ip netns exec " + client_ + " sysctl -q -w net.ipv4.ping_group_range='0 2147483647'") != 0)
      return "sysctl ping_group_range failed";
    for (size_t i = 0; i < answering; ++i) answering_.push_back(Address(i));
    for (size_t i = answering; i < answering + silent; ++i) silent_.push_back(Address(i));
    return "";
  }

  const std::vector<std::uint32_t>& Answering() const { return answering_; }
  const std::vector<std::uint32_t>& Silent() const { return silent_; }

  // Runs `body` on a new thread that lives in the client namespace (threads
  // it starts live there too); false when the namespace cannot be entered.
  bool Run(const std::function<void()>& body) {
    bool ok = false;
    std::thread t([&] {
      int fd = ::open(("/run/netns/" + client_).c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) return;
      ok = ::setns(fd, CLONE_NEWNET) == 0;
      ::close(fd);
      if (ok) body();
    });
    t.join();
    return ok;
  }

  static std::string Dotted(size_t i) {
    return "10.100." + std::to_string(i / 256) + "." + std::to_string(i % 256);
  }
  static std::uint32_t Address(size_t i) {
    in_addr a{};
    ::inet_pton(AF_INET, Dotted(i).c_str(), &a);
    return a.s_addr;
  }

 private:
  static int Sh(const std::string& command) { return std::system((command + " >/dev/null").c_str()); }

  std::string client_, server_;
  bool made_ = false;
  std::vector<std::uint32_t> answering_, silent_;
};
