/*
 * Starts the live devservices inside the test process once, on the first call of Live(): a plain
 * one, then an https one if the shell script builds a test CA. If the plain start throws, port
 * stays 0 and whyNot holds the reason; a TLS failure only leaves tlsPort 0.
 */
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "live_service.h"
#include "service.h"

namespace {

LiveService Boot() {
  LiveService live;
  // Static so that both services outlive Boot and keep serving for the whole process.
  static devservice::DevService plain, tls;
  std::string data = std::string(VOLAN_SOURCE_DIR) + "/tests/http/data";
  devservice::Options opt;
  opt.root = data + "/www";
  opt.dataFile = data + "/accounts.json";
  opt.site = std::string(VOLAN_SOURCE_DIR) + "/tools/devservice/site";
  try {
    live.port = plain.Start(opt);
  } catch (const std::exception& e) {
    live.whyNot = e.what();
    return live;
  }
  std::string ca = std::string(VOLAN_BINARY_DIR) + "/tests/http/testca";
  std::string cmd = "bash '" + std::string(VOLAN_SOURCE_DIR) + "/tests/http/make_test_ca.sh' '" +
                    ca + "' >/dev/null 2>&1";
  if (std::system(cmd.c_str()) == 0) {
    opt.certFile = ca + "/server.pem";
    opt.keyFile = ca + "/server.key";
    try {
      // The same options plus certificate and key, so https serves the same files as plain http.
      live.tlsPort = tls.Start(opt);
      live.caFile = ca + "/ca.pem";
    } catch (const std::exception&) {
      live.tlsPort = 0;
    }
  }
  return live;
}

}  // namespace

const LiveService& Live() {
  static LiveService live = Boot();
  return live;
}

int ClosedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // Port 0 from the zeroed address lets the kernel pick a free port, which getsockname reads back;
  // close then releases it, so nothing listens there.
  bind(fd, reinterpret_cast<sockaddr*>(&a), len);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  int port = ntohs(a.sin_port);
  close(fd);
  return port;
}
