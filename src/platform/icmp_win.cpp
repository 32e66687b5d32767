#include "platform/icmp.h"

#include <algorithm>

// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
#include <icmpapi.h>
// clang-format on

namespace platform {
namespace {

class WinIcmpEchoer : public IcmpEchoer {
 public:
  // IcmpSendEcho blocks for each request: one address at a time per thread.
  size_t MaxInFlight() const override { return 1; }

  void Echo(std::span<const std::uint32_t> addresses, std::span<const std::uint8_t> payload,
            int attempts, std::uint32_t timeoutMs, const std::atomic<bool>& stop,
            const EchoDone& done) override {
    HANDLE icmp = IcmpCreateFile();
    // One reply record, the echoed data and room for an ICMP error. The
    // record holds a pointer, so 64-bit builds need more than 32-bit ones.
    std::vector<unsigned char> reply(sizeof(ICMP_ECHO_REPLY) + payload.size() + 8);
    for (size_t i = 0; i < addresses.size(); ++i) {
      std::vector<EchoAttempt> results;
      for (int a = 0; a < attempts; ++a) {
        if (stop.load()) break;
        EchoAttempt attempt;
        if (icmp != INVALID_HANDLE_VALUE) {
          std::fill(reply.begin(), reply.end(), 0);
          DWORD n = IcmpSendEcho(icmp, static_cast<IPAddr>(addresses[i]),
                                 const_cast<std::uint8_t*>(payload.data()),
                                 static_cast<WORD>(payload.size()), nullptr, reply.data(),
                                 static_cast<DWORD>(reply.size()), timeoutMs);
          auto* rec = reinterpret_cast<ICMP_ECHO_REPLY*>(reply.data());
          if (n > 0 && rec->Status == IP_SUCCESS) {
            attempt.replied = true;
            attempt.rttMs = rec->RoundTripTime;
          }
        }
        results.push_back(attempt);
      }
      if (stop.load()) break;
      done(i, results);
    }
    if (icmp != INVALID_HANDLE_VALUE) IcmpCloseHandle(icmp);
  }
};

}  // namespace

std::unique_ptr<IcmpEchoer> CreateIcmpEchoer() { return std::make_unique<WinIcmpEchoer>(); }

}  // namespace platform
