#pragma once
// The one line this program keeps in the system's hosts file: the chosen
// node's address, a blank and the service host name, as the file's last line
// with no line break after it. Written before every IKEv2 or SSTP attempt.
//
// Threads: the dialer's connect thread (one at a time).
#include <string>
#include <string_view>

#include "platform/hosts_file.h"

// The service host name the IKEv2 and SSTP entries dial: the deployment
// setting "host_name" of [Service] in ConfigDir()/"service.ini". Empty when
// missing or not a host name.
std::string ServiceHostName();

// The hosts text with every line that mentions `hostName` dropped (each kept
// line ending in "\n") and "<ip> <hostName>" appended without a line break.
std::string HostsWithEntry(std::string_view oldText, std::string_view ip,
                           std::string_view hostName);

// Rewrites `file` that way, first clearing its read-only mark. Refuses
// (false, file untouched) an `ip` that is no dotted IPv4 address or a
// `hostName` that is no host name. A missing file is created; one that is
// there but cannot be read whole (no read access, not a plain file, too big)
// is left untouched (false): its lines would be lost.
bool RewriteHosts(platform::HostsFile& file, const std::string& ip, const std::string& hostName);

// RewriteHosts on the file at `path`.
bool RewriteHostsFile(const std::string& path, const std::string& ip, const std::string& hostName);

// RewriteHosts on the hosts file in use (platform::CurrentHostsFile(): the
// system's) with ServiceHostName().
bool SetHostsEntry(const std::string& ip);
