#pragma once
// The devservice the live tests talk to on 127.0.0.1. Linux: started inside
// the test process (plain, and https with a throwaway CA). Windows (under
// wine): the Linux devservice that the ctest fixture started; its ports are
// in the file named by VOLAN_DEVSERVICE_PORT_FILE. Test main thread only.
#include <string>

struct LiveService {
  int port = 0;        // plain http; 0 when there is none
  int tlsPort = 0;     // https, certificate for "localhost" from the test CA
  std::string caFile;  // that CA (PEM), empty when unknown
  std::string whyNot;  // why port is 0
};

const LiveService& Live();

// "127.0.0.1:<port>" (no scheme: the client adds http://).
std::string LiveHost();

// Requests the service has seen for `path` (query ignored), asked over HTTP.
int HitCount(const std::string& path);

// What the service recorded of the last request for `path` (query
// ignored): "method", "target", "version", "alpn" (https), one "header" line
// per header as received, one "field" line per decoded sign-in field, and
// "status", each as "<what> <value>\n". `base` is the scheme and host, the
// plain service when empty.
std::string SeenRequest(const std::string& path, const std::string& base = "");

// n letters as the service's /_x/bytes rule sends them.
std::string Letters(size_t n, size_t from = 0);

// A closed port on 127.0.0.1 (bound, then released).
int ClosedPort();
