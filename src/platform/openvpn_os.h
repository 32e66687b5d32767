#pragma once
// The parts of running OpenVPN that differ between systems. Any thread.
#include <string>
#include <string_view>

#include "platform/pipe.h"

namespace platform {

// The named event OpenVPN watches on Windows (its --service option).
inline constexpr char kOpenVpnExitEvent[] = "volanacc_exit_event";

enum class TunnelAdapterKind {
  TapDriver,  // Windows: TAP adapters of a driver, listed by OpenVPN and
              // installed with tapinstall.exe
  KernelTun,  // Linux: the kernel's tun device; nothing to install
};
TunnelAdapterKind AdapterKind();

// KernelTun: whether the tun device opens for reading and writing now.
bool KernelTunUsable();

// True on 64-bit Windows, whichever build of the program runs.
bool Is64BitWindows();

// The OpenVPN start, run with the OpenVPN folder `openVpnDir` as current
// directory: the command line, and the file that must exist in that folder.
struct OpenVpnLaunch {
  std::string commandLine;
  std::string requiredFile;
  // Linux: the command line makes OpenVPN read the user name and password
  // from its descriptor 3 (a CredentialPipe), so it never prompts: no
  // terminal, no wait for our reader, and no systemd password agent (which
  // the packaged OpenVPN asks instead of the terminal whenever
  // /run/systemd/system is a directory and /bin/systemd-ask-password
  // exists). Windows: false; OpenVPN prompts on its standard input.
  bool credentialsOnFd3 = false;
};
OpenVpnLaunch OpenVpnLaunchCommand(const std::string& openVpnDir);

// Linux: the read end of a pipe that holds "user\npassword\n", our write end
// already closed, for OpenVPN to read once as its --auth-user-pass file
// (/dev/fd/3). The text lives only in the kernel's pipe buffer, never in a
// file. Invalid when no pipe could be made. Windows: always invalid (unused).
PipeEnd CredentialPipe(std::string_view user, std::string_view password);

// Where the OpenVPN child this program runs is recorded (RecordChild), so
// that the next start ends one a crashed run left behind.
std::string OpenVpnRecordFile(const std::string& openVpnDir);

// OpenVPN reads its password from a terminal (Linux) after switching the
// echo off, and that switch throws away whatever was typed ahead; once it has
// the password it switches the echo back on. So the terminal starts with echo
// on, the password is typed only once the echo went off, and the terminal is
// closed only once it came back on. `ours` is our end of a
// PipeUse::ChildTerminal pipe. Windows (a plain pipe): nothing to do and
// nothing to wait for.
void EchoAnswers(const PipeEnd& ours);
// True once the terminal's echo is `on`; false after timeoutMs.
bool WaitForEcho(const PipeEnd& ours, bool on, int timeoutMs);

}  // namespace platform
