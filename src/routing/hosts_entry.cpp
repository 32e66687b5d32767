#include "routing/hosts_entry.h"

#include <filesystem>
#include <fstream>

#include "platform/fs.h"
#include "platform/hosts_path.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "routing/ipv4_text.h"
#include "shell/paths.h"

std::string ServiceHostName() {
  std::string name = platform::IniReadString(ConfigDir() + "service.ini", "Service", "host_name",
                                             "", 256, platform::IniEncoding::Ansi);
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

namespace {

// A hosts file bigger than this is somebody else's business: it is left as
// it is rather than read in part.
constexpr std::uintmax_t kMaxHostsBytes = 64u << 20;

enum class OldHosts { Missing, Read, Unreadable };

// The current hosts text. A file that is there but cannot be read whole is
// never taken for an empty one: rewriting it would drop the user's lines.
OldHosts ReadOldHosts(const std::filesystem::path& p, std::string* text) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status st = fs::status(p, ec);
  if (st.type() == fs::file_type::not_found) return OldHosts::Missing;
  if (st.type() != fs::file_type::regular) return OldHosts::Unreadable;
  std::ifstream in(p, std::ios::binary);
  if (!in) return OldHosts::Unreadable;
  char buf[65536];
  while (in.read(buf, sizeof buf).gcount() > 0) {
    text->append(buf, static_cast<size_t>(in.gcount()));
    if (text->size() > kMaxHostsBytes) return OldHosts::Unreadable;
  }
  return in.bad() ? OldHosts::Unreadable : OldHosts::Read;
}

}  // namespace

bool RewriteHostsFile(const std::string& path, const std::string& ip,
                      const std::string& hostName) {
  // Only checked texts ever reach the hosts file.
  if (!ParseIPv4(ip) || !IsHostName(hostName)) return false;
  std::filesystem::path p = platform::U8Path(path);
  std::string old;
  if (ReadOldHosts(p, &old) == OldHosts::Unreadable) return false;
  std::error_code ec;
  auto perms = std::filesystem::status(p, ec).permissions();
  if (!ec && (perms & std::filesystem::perms::owner_write) == std::filesystem::perms::none)
    std::filesystem::permissions(p, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ec);
  return platform::WriteFileBytes(
      path, HostsWithEntry(old, platform::Utf8ToAnsi(ip), platform::Utf8ToAnsi(hostName)));
}

bool SetHostsEntry(const std::string& ip) {
  std::optional<std::string> path = platform::SystemHostsFile();
  if (!path) return false;
  return RewriteHostsFile(*path, ip, ServiceHostName());
}
