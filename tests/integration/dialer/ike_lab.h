#pragma once
// A throwaway network for real IKEv2 connections: a client and a server
// network namespace joined by a veth pair, a throwaway CA made with
// strongSwan's pki tool, and a strongSwan responder (EAP-MSCHAPv2 users,
// a server certificate for the service host name) in the server namespace
// with its own /run. The server also owns 10.215.0.1, reachable from the
// client only through the tunnel. Names carry the creating process id.
//
// Threads: everything on the main thread before any other thread starts;
// EnterClient in the child that runs the tests.
#include <sys/types.h>

#include <string>

namespace ikelab {

inline constexpr const char* kServer = "10.214.0.1";
inline constexpr const char* kBehindServer = "10.215.0.1";
inline constexpr const char* kHost = "vpn.volan.example";
inline constexpr const char* kUser = "alice";
inline constexpr const char* kPassword = "pw-s3cret";

// Why this machine cannot run the lab, or "".
std::string Unavailable();

class Lab {
 public:
  Lab();
  bool Create(std::string* why);
  // Joins the client namespace, in a mount namespace of its own where /run
  // and /etc/hosts are the lab's (charon's pid file, the hosts entry).
  bool EnterClient();
  void Remove();

  bool StartResponder(std::string* why);
  // Ends the responder cleanly: it deletes its SAs, which the client sees.
  void StopResponder();

  const std::string& Dir() const { return dir_; }  // ends in '/'
  const std::string& ClientNs() const { return clientNs_; }

 private:
  std::string clientNs_, serverNs_, dir_;
  pid_t responder_ = -1;
  bool made_ = false;
};

}  // namespace ikelab
