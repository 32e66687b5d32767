#pragma once
// The settings window's reach into the system: start at log-on, the hosts
// file in an editor, the DNS cache flush, removing our tunnel adapters and
// restarting the machine. A seam: the program uses the system's tools, tests
// install a fake (tests/fakes/fake_system_tools.h).
//
// Windows: the Run key of the local machine, Notepad, "ipconfig /flushdns",
// tapinstall.exe and ExitWindowsEx. Linux: an XDG autostart entry, xdg-open,
// systemd-resolved, the kernel tun devices named by our OpenVPN profile and
// the system's reboot command.
//
// Threads: any (RemoveTunnelAdapters runs on a worker of the settings
// window); install only while no other thread uses the tools.
#include <functional>
#include <memory>
#include <string>

namespace platform {

enum class AutorunResult {
  Ok,
  OpenFailed,    // the place of the entry could not be opened or created
  WriteFailed,   // the entry could not be written
  DeleteFailed,  // the entry could not be removed
};

enum class DnsFlushResult {
  Started,      // Windows: the command was started; Linux: the cache was flushed
  Failed,
  Unavailable,  // Linux: no systemd-resolved runs, so there is no cache of ours to flush
};

enum class AdapterRemoval {
  NotStarted,   // the removal tool could not be started (no message shown)
  NoneRemoved,  // there was nothing to remove
  Removed,
  Failed,
};

class SystemTools {
 public:
  virtual ~SystemTools() = default;
  // Starts this program at log-on (on) or stops doing so (off).
  virtual AutorunResult SetAutorun(bool on) = 0;
  // Opens the system's hosts file in the desktop's editor; false when
  // nothing could be started.
  virtual bool OpenHostsFile() = 0;
  virtual DnsFlushResult FlushDnsCache() = 0;
  // Removes the tunnel adapters of our OpenVPN. `openVpnDir` is the program's
  // OpenVPN folder (Windows: its driver folders hold tapinstall.exe).
  // `started` runs once the removal is under way (before it ends).
  virtual AdapterRemoval RemoveTunnelAdapters(const std::string& openVpnDir,
                                              const std::function<void()>& started) = 0;
  // Restarts the machine at once; false when the request was refused.
  virtual bool RestartComputer() = 0;
};

std::unique_ptr<SystemTools> MakeSystemTools();

// The tools in use: the system's unless others were installed. The installed
// ones live until the next install (nullptr restores the system's).
SystemTools& CurrentSystemTools();
void InstallSystemTools(std::unique_ptr<SystemTools> tools);

// How the removal tool's output reads (tapinstall's words): "No devices were
// removed" → NoneRemoved; else "Removed"/"removed" → Removed; else Failed.
AdapterRemoval ClassifyAdapterRemovalOutput(const std::string& output);

}  // namespace platform
