#pragma once
// IKEv2 through strongSwan: our own charon daemon (userspace ESP through
// kernel-libipsec, its own configuration and control socket in a private
// folder), driven with swanctl. The daemon is started on first use and
// stopped when the Charon object ends.
//
// Threads: any; calls are serialised by the caller (the Linux dialer holds
// one Charon and uses it from its dial threads one at a time, and from the
// connector's threads for hang-ups).
#include <sys/types.h>

#include <mutex>
#include <string>
#include <vector>

namespace platform::linux_tools {

struct IkeProfile {
  std::string name;      // connection and child name (the phone-book entry)
  std::string host;      // the server's host name (also its identity)
  std::string caFile;    // the CA certificate the server's must chain to
  std::string userName;  // EAP-MSCHAPv2 identity
  std::string password;
};

// Why an initiate failed, in the dialer's error numbers.
enum : unsigned {
  IKE_ERR_AUTH = 691,         // user name or password refused
  IKE_ERR_ESTABLISH = 800,    // anything else
  IKE_ERR_NO_ANSWER = 809,    // the server does not answer
  IKE_ERR_NAME = 868,         // host name not resolved
  IKE_ERR_CERT = 13801,       // the server's certificate is not acceptable
  IKE_ERR_DAEMON = 1068,      // our charon could not be started
};
// The error number for swanctl's output of a failed initiate.
unsigned IkeErrorFromOutput(const std::string& output);

class Charon {
 public:
  // `runDir`: a private folder (made 0700) for the configuration, the
  // control socket and the log.
  explicit Charon(std::string runDir);
  ~Charon();

  static bool Installed();
  // Starts the daemon unless ours runs; true once its control socket answers.
  bool EnsureRunning();
  bool Running();

  // Loads the connection and its secret (the secret goes through a pipe, never
  // to disk), then initiates it, waiting at most timeoutMs. 0 or an IKE_ERR_*.
  unsigned Connect(const IkeProfile& profile, int timeoutMs, std::string* output);
  // Whether an IKE SA of `name` is established.
  bool Established(const std::string& name);
  // Ends the connection `name` (if any).
  void Terminate(const std::string& name);
  void Stop();

 private:
  std::string Swanctl() const;
  std::string Uri() const;
  int Ctl(const std::vector<std::string>& args, const std::string& input, std::string* out,
          int timeoutMs);

  std::string dir_;
  std::mutex lock_;
  pid_t pid_ = -1;
};

}  // namespace platform::linux_tools
