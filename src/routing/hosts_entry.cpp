/*
 * Writes the service's host name into a hosts file with a given IPv4 address. The name comes from
 * service.ini. RewriteHosts checks both texts and reads the file. It drops every line that
 * mentions the name, appends one "ip name" line and writes the result back in the ANSI code page.
 */
#include "routing/hosts_entry.h"

#include "platform/hosts_file.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "routing/ipv4_text.h"
#include "shell/paths.h"

std::string ServiceHostName() {
  std::string name = platform::IniReadString(ConfigDir() + "service.ini", "Service", "host_name",
                                             "", 256, platform::IniEncoding::Ansi);
  // A name that fails IsHostName is returned as empty.
  return IsHostName(name) ? name : std::string();
}

std::string HostsWithEntry(std::string_view oldText, std::string_view ip,
                           std::string_view hostName) {
  std::string out;
  out.reserve(oldText.size() + ip.size() + hostName.size() + 2);
  size_t pos = 0;
  while (pos < oldText.size()) {
    size_t end = oldText.find('\n', pos);
    std::string_view line =
        oldText.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    pos = end == std::string_view::npos ? oldText.size() : end + 1;
    if (line.find(hostName) != std::string_view::npos) continue;
    out.append(line);
    out.push_back('\n');
  }
  out.append(ip);
  out.push_back(' ');
  out.append(hostName);
  return out;
}

bool RewriteHosts(platform::HostsFile& file, const std::string& ip, const std::string& hostName) {
  // Only checked texts ever reach the hosts file.
  if (!ParseIPv4(ip) || !IsHostName(hostName)) return false;
  std::string old;
  if (file.Read(&old) == platform::HostsRead::Unreadable) return false;
  return file.Write(
      HostsWithEntry(old, platform::Utf8ToAnsi(ip), platform::Utf8ToAnsi(hostName)));
}

bool RewriteHostsFile(const std::string& path, const std::string& ip,
                      const std::string& hostName) {
  return RewriteHosts(*platform::MakeHostsFileAt(path), ip, hostName);
}

bool SetHostsEntry(const std::string& ip) {
  return RewriteHosts(platform::CurrentHostsFile(), ip, ServiceHostName());
}
