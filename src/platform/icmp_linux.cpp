#include "platform/icmp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

std::uint16_t Checksum(const unsigned char* data, size_t size) {
  std::uint32_t sum = 0;
  for (size_t i = 0; i + 1 < size; i += 2) sum += static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]);
  if (size % 2) sum += static_cast<std::uint32_t>(data[size - 1] << 8);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return htons(static_cast<std::uint16_t>(~sum));
}

// A ping socket needs net.ipv4.ping_group_range to hold our group; a raw
// socket needs root. Either reads replies through the same loop.
struct Socket {
  int fd = -1;
  bool raw = false;
  ~Socket() {
    if (fd >= 0) ::close(fd);
  }
};

void OpenSocket(Socket& s) {
  s.fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (s.fd < 0) {
    s.fd = ::socket(AF_INET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
    s.raw = s.fd >= 0;
  }
  if (s.fd >= 0) {
    // Room for a burst of replies arriving while we are still sending (the
    // default holds about 256); beyond rmem_max only for root.
    int size = 1 << 20;
    if (::setsockopt(s.fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
      ::setsockopt(s.fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  }
}

std::uint16_t NextIdentifier() {
  static std::atomic<std::uint32_t> counter{0};
  return static_cast<std::uint16_t>(::getpid() * 31 + counter.fetch_add(1) * 7919);
}

// Per address: attempts made so far and their results.
struct Target {
  std::vector<EchoAttempt> results;
  std::uint16_t inFlightSeq = 0;
  bool inFlight = false;
  Clock::time_point sentAt;
  bool finished = false;
};

struct Pending {
  Clock::time_point deadline;
  size_t index;
  std::uint16_t seq;
};

class LinuxIcmpEchoer : public IcmpEchoer {
 public:
  // One socket keeps this many in flight; the sequence number carries the
  // index and the attempt (index * 8 + attempt fits 16 bits).
  size_t MaxInFlight() const override { return 4096; }

  void Echo(std::span<const std::uint32_t> addresses, std::span<const std::uint8_t> payload,
            int attempts, std::uint32_t timeoutMs, const std::atomic<bool>& stop,
            const EchoDone& done) override {
    std::vector<Target> targets(addresses.size());
    Socket sock;
    OpenSocket(sock);
    if (sock.fd < 0 || addresses.size() > MaxInFlight() || attempts > 8 || attempts < 0) {
      for (size_t i = 0; i < addresses.size() && !stop.load(); ++i) {
        done(i, std::vector<EchoAttempt>(static_cast<size_t>(attempts)));
      }
      return;
    }
    const std::uint16_t id = NextIdentifier();
    std::deque<size_t> ready;
    for (size_t i = 0; i < addresses.size(); ++i) ready.push_back(i);
    std::deque<Pending> pending;  // in send order, so in deadline order
    size_t left = addresses.size();
    const auto timeout = std::chrono::milliseconds(timeoutMs);

    std::vector<unsigned char> packet(8 + payload.size());
    std::memcpy(packet.data() + 8, payload.data(), payload.size());
    unsigned char buf[1500];

    auto record = [&](size_t index, EchoAttempt attempt) {
      Target& t = targets[index];
      t.inFlight = false;
      t.results.push_back(attempt);
      if (static_cast<int>(t.results.size()) >= attempts) {
        t.finished = true;
        --left;
        done(index, t.results);
      } else {
        ready.push_back(index);
      }
    };

    while (left > 0 && !stop.load()) {
      // Send what is ready until the socket pushes back.
      bool blocked = false;
      while (!ready.empty() && !blocked) {
        size_t index = ready.front();
        Target& t = targets[index];
        auto seq = static_cast<std::uint16_t>(index * 8 + t.results.size());
        packet[0] = ICMP_ECHO;
        packet[1] = 0;
        packet[2] = packet[3] = 0;
        packet[4] = static_cast<unsigned char>(id >> 8);
        packet[5] = static_cast<unsigned char>(id);
        packet[6] = static_cast<unsigned char>(seq >> 8);
        packet[7] = static_cast<unsigned char>(seq);
        std::uint16_t sum = Checksum(packet.data(), packet.size());
        std::memcpy(packet.data() + 2, &sum, 2);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = addresses[index];
        ssize_t n = ::sendto(sock.fd, packet.data(), packet.size(), 0,
                             reinterpret_cast<sockaddr*>(&to), sizeof to);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS)) {
          blocked = true;
          break;
        }
        ready.pop_front();
        if (n < 0) {
          record(index, EchoAttempt{});  // no route and the like: this attempt failed
          continue;
        }
        t.inFlight = true;
        t.inFlightSeq = seq;
        t.sentAt = Clock::now();
        pending.push_back({t.sentAt + timeout, index, seq});
      }

      // Wait for replies until the next deadline (or briefly, to send more).
      auto now = Clock::now();
      int waitMs = 0;
      if (!pending.empty() && (ready.empty() || blocked)) {
        auto until = pending.front().deadline;
        waitMs = until > now ? static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(until - now).count()) : 0;
        if (blocked && waitMs > 5) waitMs = 5;
      }
      if (waitMs > 100) waitMs = 100;  // look at `stop` now and then
      pollfd pfd{sock.fd, POLLIN, 0};
      ::poll(&pfd, 1, waitMs);

      for (;;) {
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        ssize_t n = ::recvfrom(sock.fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n < 0) {
          if (errno == EAGAIN || errno == EWOULDBLOCK) break;
          if (errno == EINTR) continue;
          break;
        }
        auto now2 = Clock::now();
        const unsigned char* icmp = buf;
        size_t len = static_cast<size_t>(n);
        if (sock.raw) {
          if (len < 20) continue;
          size_t ihl = static_cast<size_t>(buf[0] & 0x0F) * 4;
          if (ihl < 20 || len < ihl) continue;
          icmp += ihl;
          len -= ihl;
        }
        if (len < 8 || icmp[0] != ICMP_ECHOREPLY) continue;
        // A ping socket rewrites the identifier and delivers only its own
        // replies; a raw socket sees every reply in the namespace.
        if (sock.raw && (icmp[4] != (id >> 8) || icmp[5] != (id & 0xFF))) continue;
        auto seq = static_cast<std::uint16_t>(icmp[6] << 8 | icmp[7]);
        size_t index = seq / 8;
        if (index >= targets.size()) continue;
        Target& t = targets[index];
        if (!t.inFlight || t.inFlightSeq != seq || from.sin_addr.s_addr != addresses[index]) continue;
        auto rtt = std::chrono::duration_cast<std::chrono::milliseconds>(now2 - t.sentAt).count();
        record(index, EchoAttempt{true, static_cast<std::uint32_t>(rtt)});
      }

      // Attempts waited out. Entries of attempts already answered are stale.
      now = Clock::now();
      while (!pending.empty() && pending.front().deadline <= now) {
        Pending p = pending.front();
        pending.pop_front();
        Target& t = targets[p.index];
        if (t.inFlight && t.inFlightSeq == p.seq) record(p.index, EchoAttempt{});
      }
      while (!pending.empty()) {
        const Target& t = targets[pending.front().index];
        if (t.inFlight && t.inFlightSeq == pending.front().seq) break;
        pending.pop_front();
      }
    }
  }
};

}  // namespace

std::unique_ptr<IcmpEchoer> CreateIcmpEchoer() { return std::make_unique<LinuxIcmpEchoer>(); }

}  // namespace platform
