/*
 * Under wine, reads the ports of a devservice started outside the process from the file that the
 * environment variable names. The first number is the plain port; an optional second number is the
 * https port. caFile stays empty here.
 */
#include <winsock2.h>

#include <cstdlib>
#include <fstream>

#include "live_service.h"

namespace {

// The fixture writes a Unix path; wine shows the Unix root as drive Z:.
std::string WinePath(std::string path) {
  if (!path.empty() && path[0] == '/') {
    for (char& c : path) {
      if (c == '/') c = '\\';
    }
    // For example, /tmp/p becomes Z:\tmp\p.
    path = "Z:" + path;
  }
  return path;
}

LiveService Boot() {
  LiveService live;
  const char* file = std::getenv("VOLAN_DEVSERVICE_PORT_FILE");
  if (!file || !*file) {
    live.whyNot = "VOLAN_DEVSERVICE_PORT_FILE is not set (run through ctest)";
    return live;
  }
  std::ifstream in(WinePath(file));
  if (!(in >> live.port)) {
    live.port = 0;
    live.whyNot = std::string("no devservice port in ") + file;
    return live;
  }
  // A missing second number only turns https off.
  if (!(in >> live.tlsPort)) live.tlsPort = 0;
  return live;
}

}  // namespace

const LiveService& Live() {
  static LiveService live = Boot();
  return live;
}

int ClosedPort() {
  WSADATA wsa;
  // Winsock must be started before socket; port 0 in bind lets the system pick a free port.
  WSAStartup(MAKEWORD(2, 2), &wsa);
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int len = sizeof a;
  bind(s, reinterpret_cast<sockaddr*>(&a), len);
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  int port = ntohs(a.sin_port);
  closesocket(s);
  return port;
}
