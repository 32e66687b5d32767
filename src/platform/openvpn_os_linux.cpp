#include "platform/openvpn_os.h"

#include <errno.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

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
  // Given after --config, so it overrides the profile's bare auth-user-pass.
  return {program + " --config client.ovpn --auth-user-pass /dev/fd/3", "client.ovpn", true};
}

PipeEnd CredentialPipe(std::string_view user, std::string_view password) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return PipeEnd();
  PipeEnd read(fds[0]);
  std::string text;
  text.reserve(user.size() + password.size() + 2);
  text.append(user).append("\n").append(password).append("\n");
  // Far below the pipe's capacity: the write never waits for a reader.
  const char* p = text.data();
  size_t left = text.size();
  bool ok = true;
  while (left > 0) {
    ssize_t n = write(fds[1], p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // Overwritten before the memory is given back.
  volatile char* wipe = text.data();
  for (size_t i = 0; i < text.size(); ++i) wipe[i] = 0;
  close(fds[1]);
  if (!ok) return PipeEnd();
  return read;
}

std::string OpenVpnRecordFile(const std::string& openVpnDir) { return openVpnDir + "openvpn.pid"; }

void EchoAnswers(const PipeEnd& ours) {
  // A terminal master shares the terminal's settings with its slave.
  int fd = static_cast<int>(ours.Native());
  termios t{};
  if (tcgetattr(fd, &t) != 0) return;
  t.c_lflag |= ECHO;
  tcsetattr(fd, TCSANOW, &t);
}

bool WaitForEcho(const PipeEnd& ours, bool on, int timeoutMs) {
  int fd = static_cast<int>(ours.Native());
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) return false;  // not a terminal
    if (((t.c_lflag & ECHO) != 0) == on) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    // Only ever waited for in the moment around a prompt.
    std::this_thread::sleep_for(std::chrono::microseconds(250));
  }
}

}  // namespace platform
