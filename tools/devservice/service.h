#pragma once
// The local stand-in for the service: answers the sign-in POST from an
// account file and serves a folder (version files, update files, pages).
// Paths under "/_x/" misbehave on purpose, for tests:
//   /_x/status/<code>/...          reply with that status
//   /_x/bytes/<n>/...              n bytes of letters, with Content-Length
//   /_x/nolength/<n>/...           n bytes, no Content-Length (ends by close)
//   /_x/drop/<announced>/<sent>/...    announce, send fewer, drop the link
//   /_x/overlength/<announced>/<sent>/...  send more than announced
//   /_x/bodystall/<ms>/<n>/...     head and half the body, stall, the rest
//   /_x/stall/<ms>/<rest>          wait, then answer as <rest>
//   /_x/flaky/<id>/<rest>          first request 503, then answer as <rest>
//   /_x/text/<percent-encoded>/... that text as the body
//   /_x/echo/<any>/...             the request target (path and query)
// "/_hits/<path>" answers how many requests <path> has had (query ignored).
// "/_seen/<path>" answers what the last request for <path> carried, one
// "<what> <value>" line each: method, target, version, alpn (https: the
// protocols the client offered, or none), header (one per header), field
// (the decoded sign-in fields in the order received, UTF-8) and status.
// The web site (version files, pages, notices) is site.h's.
// Every other POST is a sign-in, read strictly (sign_in_check.h): anything
// the client would not send is answered 400 with the reason. A refresh
// ("loginLog=0") of a generated list answers its next generation.
// A request for an absolute URL (as a client sends it to a proxy) is
// answered "proxied <url>" and goes nowhere else.
//
// Threads: Start/Stop from one thread; requests are served on the server's
// own threads; HitCount from any thread.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "accounts.h"
#include "site.h"

namespace httplib {
class Server;
}

namespace devservice {

struct Options {
  std::string root;      // folder served to GET
  std::string dataFile;  // accounts JSON
  std::string certFile, keyFile;  // both set: serve https
  std::string site;      // site folder (site.h); empty: no site
  int port = 0;          // 0: a free port
};

class DevService {
 public:
  DevService();
  ~DevService();
  DevService(const DevService&) = delete;
  DevService& operator=(const DevService&) = delete;

  // Listens on 127.0.0.1 and returns the port; throws std::runtime_error.
  int Start(const Options& options);
  void Stop();
  int Port() const { return port_; }

  int HitCount(const std::string& path) const;
  // What "/_seen/<path>" answers; empty when <path> was never asked.
  std::string Seen(const std::string& path) const;
  // The TLS handshake's note of the protocols a connection offered.
  void NoteAlpn(const void* connection, const std::string& offered);

 private:
  void Install();

  Options options_;
  AccountData data_;
  Site site_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, int> hits_;
  std::map<std::string, int> flaky_;
  std::map<std::string, std::string> seen_;
  std::map<const void*, std::string> alpn_;
  size_t refreshes_ = 0;  // refreshes answered so far
};

}  // namespace devservice
