#include "platform/openvpn_os.h"

#include <fcntl.h>
#include <unistd.h>

namespace platform {

TunnelAdapterKind AdapterKind() { return TunnelAdapterKind::KernelTun; }

bool KernelTunUsable() {
  int fd = open("/dev/net/tun", O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool Is64BitWindows() { return false; }

OpenVpnLaunch OpenVpnLaunchCommand(const std::string& openVpnDir) {
  // A program shipped in the OpenVPN folder wins; otherwise the system's.
  // Linux builds have no --service: the child is stopped with signals.
  std::string program = "/usr/sbin/openvpn";
  if (access((openVpnDir + "openvpn").c_str(), X_OK) == 0) {
    program = "openvpn";
  } else if (access(program.c_str(), X_OK) != 0) {
    program = "openvpn";  // left to the search path
  }
  return {program + " --config client.ovpn", "client.ovpn"};
}

}  // namespace platform
