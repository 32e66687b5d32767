#pragma once
// A throwaway network for real OpenVPN tunnels: two network namespaces (the
// client's and the server's) joined by a veth pair, a throwaway EC PKI made
// with the openssl command, and OpenVPN servers (UDP, TCP) in the server
// namespace that check a user name and password. Names carry the creating
// process id, so runs side by side never meet; Remove takes away everything
// Create made, and RemoveStale what crashed runs left behind.
//
// Threads: Create, EnterClient and Remove on the main thread; EnterClient
// only while the process is single-threaded (every later thread inherits the
// namespace). Servers: the test thread.
#include <sys/types.h>

#include <string>

namespace lab {

inline constexpr const char* kServerAddress = "10.201.0.1";
inline constexpr const char* kClientAddress = "10.201.0.2";
inline constexpr const char* kUser = "alice";
inline constexpr const char* kPassword = "pw-s3cret";

class TunnelLab {
 public:
  // Why this machine cannot run the lab, or "" when it can.
  static std::string Unavailable();
  // Removes namespaces and folders of earlier runs whose process has gone.
  static void RemoveStale();

  TunnelLab();
  // False, with the reason, when any step failed (what was made is removed).
  bool Create(std::string* why);
  // Moves this process into the client namespace.
  bool EnterClient();
  // Stops every process left in both namespaces and deletes them and the folder.
  void Remove();

  const std::string& ClientNs() const { return clientNs_; }
  const std::string& ServerNs() const { return serverNs_; }
  // The lab folder, ending in '/': pki/, server/, app/ (the program folder).
  const std::string& Dir() const { return dir_; }

 private:
  std::string clientNs_, serverNs_, clientVeth_, serverVeth_, dir_;
  bool made_ = false;
};

// An OpenVPN server in the lab's server namespace. UDP on port 11940 with the
// tunnel 10.198.1.0/24, TCP on 11941 with 10.198.2.0/24.
class LabServer {
 public:
  LabServer(const TunnelLab& lab, bool tcp);
  ~LabServer();
  // The account the server accepts (kUser / kPassword unless set), before
  // Start. Both are written into the server's check script, so only
  // AcceptableCredential() texts are taken; false otherwise.
  bool SetAccount(const std::string& user, const std::string& password);
  // More configuration lines (say, pushes), before Start.
  void AddConfig(const std::string& lines) { extra_ += lines; }
  // Writes the configuration, starts it and waits for its start to complete.
  bool Start(std::string* why);
  // Ends it at once (SIGKILL), as a crash would.
  void Kill();

  bool Tcp() const { return tcp_; }
  std::string Port() const { return tcp_ ? "11941" : "11940"; }
  // The server's own address inside the tunnel.
  std::string TunnelAddress() const { return tcp_ ? "10.198.2.1" : "10.198.1.1"; }
  std::string LogText() const;

 private:
  const TunnelLab& lab_;
  bool tcp_;
  pid_t pid_ = -1;
  std::string logFile_;
  std::string extra_;
  std::string user_ = kUser, password_ = kPassword;
};

// True for a non-empty user name or password of letters, digits and ._@+-
// (at most 64): what the lab's check script can hold without quoting.
bool AcceptableCredential(const std::string& text);

}  // namespace lab
