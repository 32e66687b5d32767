/*
 * Implements SystemTools on Linux, together with the helpers behind it. Autorun writes an XDG
 * autostart desktop entry through a temporary file. The hosts file opens with xdg-open. The DNS
 * flush runs resolvectl only when systemd-resolved's run folder exists. Adapter removal lists the
 * interfaces, keeps those whose names are ours, and clears each one's persistence through
 * /dev/net/tun. Restart runs systemctl reboot, with reboot as the fallback. Each external program
 * is chosen by FindProgram from a fixed list of candidate paths.
 */
#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/file_replace.h"
#include "platform/fs.h"
#include "platform/hosts_path.h"
#include "platform/linux/system_tools_linux.h"
#include "platform/linux/tool_run_linux.h"
#include "platform/process.h"
#include "platform/process_info.h"

namespace platform {
namespace linux_tools {

// True when the name is the base followed only by digits, the bare base included. With a base of
// "tunX", the names "tunX" and "tunX12" match, while "tunX3a" and "tun" do not.
bool IsOurTunName(const std::string& name) {
  const std::string base = kOurTunDevice;
  if (name.compare(0, base.size(), base) != 0) return false;
  for (std::size_t i = base.size(); i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return true;
}

// XDG_CONFIG_HOME comes first, then HOME/.config. A value that is unset or does not start with '/'
// is skipped. nullopt means neither gave a usable folder.
std::optional<std::string> AutostartEntryPath(const std::function<const char*(const char*)>& env) {
  const char* xdg = env("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/autostart/volan.desktop";
  const char* home = env("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.config/autostart/volan.desktop";
  return std::nullopt;
}

std::optional<std::string> AutostartEntryText(const std::string& exe) {
  // Exec takes a quoted argument: inside the quotes " ` $ \ are escaped with
  // a backslash; then the key's own string escaping doubles every backslash,
  // and "%" (a field code) is written "%%".
  std::string quoted;
  for (char c : exe) {
    // A control character cannot be written into the entry, so such a path has no text.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  std::string exec = "\"";
  // Example: the path /opt/a$b becomes /opt/a\$b after the first pass and Exec="/opt/a\\$b" after
  // this one.
  for (char c : quoted) {
    if (c == '\\') exec += '\\';
    if (c == '%') exec += '%';
    exec += c;
  }
  exec += '"';
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=volan\n"
         "Exec=" + exec + "\n"
         "X-GNOME-Autostart-enabled=true\n";
}

AutorunResult SetAutostartEntry(const std::string& path, const std::string& exe, bool on) {
  std::error_code ec;
  // Switching off deletes the entry. std::filesystem::remove reports no error for a missing file,
  // so an entry that was never there gives Ok.
  if (!on) {
    std::filesystem::remove(U8Path(path), ec);
    return ec ? AutorunResult::DeleteFailed : AutorunResult::Ok;
  }
  // A path with no text still gets its folder created first, then ends as WriteFailed. A folder
  // that cannot be created is OpenFailed.
  const std::optional<std::string> text = AutostartEntryText(exe);
  std::filesystem::create_directories(U8Path(path).parent_path(), ec);
  if (ec) return AutorunResult::OpenFailed;
  if (!text) return AutorunResult::WriteFailed;
  const std::string temp = path + ".new";
  // The text goes to path.new and then replaces the entry. If either step fails, path.new is
  // deleted.
  if (!WriteFileBytes(temp, *text) || !ReplaceFileWith(temp, path)) {
    std::filesystem::remove(U8Path(temp), ec);
    return AutorunResult::WriteFailed;
  }
  return AutorunResult::Ok;
}

DnsFlushResult FlushResolvedCache(const std::string& resolvectl, const std::string& runDir) {
  // Without resolvectl or without the run folder there is no resolver cache, so the result is
  // Unavailable rather than Failed.
  if (resolvectl.empty() || !IsDirectory(runDir)) return DnsFlushResult::Unavailable;
  std::string output;
  return RunTool({resolvectl, "flush-caches"}, {}, "", &output, 10000) == 0
             ? DnsFlushResult::Started
             : DnsFlushResult::Failed;
}

namespace {

// Takes the device over and drops its persistence, so it goes with our
// descriptor. A device held by a running OpenVPN answers EBUSY.
bool RemoveTun(const std::string& name, std::string* why) {
  // TUN is tried first, then TAP. Attaching with the wrong kind fails with EINVAL, which moves on
  // to the next kind; any other error is final.
  for (short kind : {short(IFF_TUN), short(IFF_TAP)}) {
    const int fd = open("/dev/net/tun", O_RDWR | O_CLOEXEC);
    if (fd < 0) {
      *why = std::strerror(errno);
      return false;
    }
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, name.c_str(), IFNAMSIZ - 1);
    ifr.ifr_flags = static_cast<short>(kind | IFF_NO_PI);
    if (ioctl(fd, TUNSETIFF, &ifr) != 0) {
      const int err = errno;
      close(fd);
      if (err == EINVAL) continue;  // the other kind, or not a tun device
      *why = std::strerror(err);
      return false;
    }
    const bool dropped = ioctl(fd, TUNSETPERSIST, 0) == 0;
    if (!dropped) *why = std::strerror(errno);
    close(fd);
    // Checked after close: the name must no longer resolve to an interface index.
    return dropped && if_nametoindex(name.c_str()) == 0;
  }
  *why = "not a tun device";
  return false;
}

}  // namespace

// Every matching device is tried even after a failure. The result is Removed only if all of them
// went. Example: with tunX0 removed and tunX1 busy, the output reads "removed tunX0" then "tunX1
// stays: ...", and the result is Failed.
AdapterRemoval RemoveOurTunDevices(std::string* output) {
  std::vector<std::string> ours;
  if (struct if_nameindex* list = ::if_nameindex()) {
    for (struct if_nameindex* i = list; i->if_index != 0; ++i) {
      if (i->if_name && IsOurTunName(i->if_name)) ours.emplace_back(i->if_name);
    }
    if_freenameindex(list);
  } else {
    if (output) *output += std::string("cannot list the interfaces: ") + std::strerror(errno) + "\n";
    return AdapterRemoval::Failed;
  }
  if (ours.empty()) {
    if (output) *output += "no " + std::string(kOurTunDevice) + " device\n";
    return AdapterRemoval::NoneRemoved;
  }
  bool all = true;
  for (const std::string& name : ours) {
    std::string why;
    const bool removed = RemoveTun(name, &why);
    all = all && removed;
    if (output) *output += removed ? "removed " + name + "\n" : name + " stays: " + why + "\n";
  }
  return all ? AdapterRemoval::Removed : AdapterRemoval::Failed;
}

}  // namespace linux_tools

namespace {

class LinuxSystemTools final : public SystemTools {
 public:
  AutorunResult SetAutorun(bool on) override {
    const auto path = linux_tools::AutostartEntryPath([](const char* n) { return std::getenv(n); });
    if (!path) return AutorunResult::OpenFailed;
    return linux_tools::SetAutostartEntry(*path, ModuleFileName(), on);
  }

  bool OpenHostsFile() override {
    const std::optional<std::string> hosts = SystemHostsFile();
    const std::string opener =
        linux_tools::FindProgram({"/usr/bin/xdg-open", "/bin/xdg-open", "/usr/local/bin/xdg-open"});
    if (!hosts || opener.empty()) return false;
    // Both are fixed paths without quotes; the line never reaches a shell.
    int error = 0;
    ChildProcess child = StartHiddenChild("\"" + opener + "\" \"" + *hosts + "\"", {}, &error);
    return child.Valid();
  }

  DnsFlushResult FlushDnsCache() override {
    return linux_tools::FlushResolvedCache(
        linux_tools::FindProgram({"/usr/bin/resolvectl", "/bin/resolvectl"}), "/run/systemd/resolve");
  }

  AdapterRemoval RemoveTunnelAdapters(const std::string&,
                                      const std::function<void()>& started) override {
    // `started` runs before the removal, which happens in this thread. The OpenVPN folder plays no
    // part on Linux.
    if (started) started();
    return linux_tools::RemoveOurTunDevices(nullptr);
  }

  // A zero result from RunTool counts as the reboot being accepted.
  bool RestartComputer() override {
    std::vector<std::string> argv;
    const std::string systemctl = linux_tools::FindProgram({"/usr/bin/systemctl", "/bin/systemctl"});
    if (!systemctl.empty()) {
      argv = {systemctl, "reboot"};
    } else {
      const std::string reboot = linux_tools::FindProgram({"/usr/sbin/reboot", "/sbin/reboot"});
      if (reboot.empty()) return false;
      argv = {reboot};
    }
    std::string output;
    return linux_tools::RunTool(argv, {}, "", &output, 30000) == 0;
  }
};

}  // namespace

std::unique_ptr<SystemTools> MakeSystemTools() { return std::make_unique<LinuxSystemTools>(); }

}  // namespace platform
