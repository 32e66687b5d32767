#pragma once
// PPTP, L2TP and SSTP on Linux: pppd with the pptp client, with xl2tpd, or
// with sstpc, each in its own private folder (made 0700; the options file
// holding the password is 0600 and removed once pppd has read it). All of
// them need the kernel's PPP support (/dev/ppp).
//
// Threads: a PppLink is started and watched by one dial thread; Stop may come
// from any thread.
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace platform::linux_tools {

enum class PppKind { Pptp, L2tp, Sstp };

// The dialer's error numbers for PPP links.
enum : std::uint32_t {
  PPP_ERR_NO_KERNEL_PPP = 720,  // no /dev/ppp
  PPP_ERR_NO_CLIENT = 633,      // pppd or the protocol's client missing
  PPP_ERR_NO_L2TP_IPSEC = 789,  // L2TP with a pre-shared key (IPsec) asked for
  PPP_ERR_ENDED = 628,          // the link ended before it came up
};

bool PppInstalled();
// 0 when a link of `kind` can be dialled here, else why not.
std::uint32_t PppUnavailable(PppKind kind, bool withPresharedKey);

class PppLink {
 public:
  explicit PppLink(std::string dir);
  ~PppLink();
  // Starts the link and waits until it is up (0) or has failed (an error).
  std::uint32_t Start(PppKind kind, const std::string& host, const std::string& user,
                      const std::string& password, const std::string& caFile);
  // Whether the link is still up.
  bool Up();
  void Stop();

 private:
  std::string dir_;
  std::mutex lock_;
  pid_t pid_ = -1;
  std::atomic<bool> stopped_{false};
};

}  // namespace platform::linux_tools
