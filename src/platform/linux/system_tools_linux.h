#pragma once
// The Linux pieces of the system tools that tests reach directly: the XDG
// autostart entry and the removal of our tun devices. Linux only; any thread.
#include <functional>
#include <optional>
#include <string>

#include "platform/system_tools.h"

namespace platform::linux_tools {

// The tun device our OpenVPN profile asks for ("dev volan-tun").
inline constexpr char kOurTunDevice[] = "volan-tun";

// Ours: kOurTunDevice, alone or followed by digits. Only these are removed.
bool IsOurTunName(const std::string& name);

// The entry file: $XDG_CONFIG_HOME/autostart/volan.desktop when that is an
// absolute path, else $HOME/.config/autostart/volan.desktop; nullopt when
// neither gives an absolute path. `env` looks a variable up (nullptr = unset).
std::optional<std::string> AutostartEntryPath(const std::function<const char*(const char*)>& env);

// The desktop entry that starts `exe` (quoted for the Exec key); nullopt for
// a path holding a control character, which the format cannot carry.
std::optional<std::string> AutostartEntryText(const std::string& exe);

// Writes (on) or removes (off) the entry at `path` for `exe`. Writing creates
// the folders and replaces the file in one step; removing a missing entry is
// success.
AutorunResult SetAutostartEntry(const std::string& path, const std::string& exe, bool on);

// Flushes systemd-resolved's cache with `resolvectl` (a full path; "" when
// there is none) when resolved runs, i.e. `runDir` (/run/systemd/resolve)
// exists; Unavailable otherwise.
DnsFlushResult FlushResolvedCache(const std::string& resolvectl, const std::string& runDir);

// Removes our persistent tun devices of this thread's network namespace
// (needs CAP_NET_ADMIN); a device still held by a running OpenVPN stays and
// makes the result Failed. `output` (may be null) gets one line per device.
AdapterRemoval RemoveOurTunDevices(std::string* output);

}  // namespace platform::linux_tools
