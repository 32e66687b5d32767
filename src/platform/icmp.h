#pragma once
// ICMP echo requests to many IPv4 addresses. Each address gets a number of
// requests one after another: the next one leaves when the previous one was
// answered or waited out. Windows: IP Helper (IcmpCreateFile/IcmpSendEcho),
// one address at a time per calling thread. Linux: one ICMP datagram socket
// (a raw socket when the system refuses datagram ones), all addresses of a
// call in flight at once, replies read while requests are still leaving.
//
// Threads: Echo may run on several threads at once (each call opens and
// closes its own handle or socket); it blocks the calling thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace platform {

struct EchoAttempt {
  bool replied = false;   // a reply came back with status success
  std::uint32_t rttMs = 0;  // its round-trip time, milliseconds
};

// `index` is the address's position in the call's list; `attempts` has as
// many entries as were asked for (fewer when the call was stopped).
using EchoDone = std::function<void(size_t index, const std::vector<EchoAttempt>& attempts)>;

class IcmpEchoer {
 public:
  virtual ~IcmpEchoer() = default;
  // How many addresses one Echo call keeps in flight at once; a caller with
  // more addresses splits them over calls (and threads).
  virtual size_t MaxInFlight() const = 0;
  // Sends `attempts` echo requests carrying `payload` to every address
  // (network byte order), each waiting at most `timeoutMs`, and calls `done`
  // on this thread once per address as soon as its attempts are over. When
  // no handle or socket can be opened every attempt fails at once. Returns
  // early (skipping the addresses not yet finished) once `stop` is set.
  virtual void Echo(std::span<const std::uint32_t> addresses,
                    std::span<const std::uint8_t> payload, int attempts, std::uint32_t timeoutMs,
                    const std::atomic<bool>& stop, const EchoDone& done) = 0;
};

// The system's echoer. Any thread.
std::unique_ptr<IcmpEchoer> CreateIcmpEchoer();

}  // namespace platform
