/*
 * Holds the remote-access IPsec value and the TCP/IP "Bind" list, both read and written through
 * the platform machine store, and builds the list of protocols to hide. InitIpsecPolicy reads the
 * value with IsIpSecAllowed; on a prohibiting value it sets IpsecAllowed to true first, so the
 * following WriteProhibitIpSec writes 0. RepairBindingOrder passes the raw list to ReorderBindList
 * and writes back only a changed list.
 */
#include "routing/ipsec_policy.h"

#include <vector>

#include "platform/dialer.h"
#include "platform/machine_store.h"
#include "platform/system_info.h"
#include "shell/environment.h"

std::atomic<bool> IpsecAllowed{true};

namespace {

constexpr std::string_view kRasManKey = "SYSTEM\\CurrentControlSet\\Services\\RasMan\\Parameters\\";
constexpr std::string_view kLinkageKey = "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Linkage\\";
constexpr std::string_view kWanDevice = "\\Device\\NdisWanIp";

}  // namespace

bool IsIpSecAllowed() {
  platform::MachineValue v = platform::ReadMachineValue(kRasManKey, "ProhibitIpSec", 1024);
  // A key that cannot be opened counts as prohibiting, so InitIpsecPolicy sets IpsecAllowed to
  // true, and WriteProhibitIpSec stops at the same key check without writing.
  if (v.status == platform::MachineStatus::NoKey) return false;
  if (v.status == platform::MachineStatus::NoValue) return true;
  // A failed read leaves the zeroed buffer: allowed.
  return v.bytes.empty() || v.bytes[0] == 0;
}

void WriteProhibitIpSec() {
  if (!platform::MachineKeyOpens(kRasManKey)) return;
  // Best effort, as the key check above: the value only helps IPsec dialing.
  (void)platform::WriteMachineDword(kRasManKey, "ProhibitIpSec", IpsecAllowed ? 0 : 1);
}

void InitIpsecPolicy() {
  IpsecAllowed = IsIpSecAllowed();
  if (!IpsecAllowed) {
    IpsecAllowed = true;
    WriteProhibitIpSec();
  }
}

std::string ReorderBindList(std::string_view bytes) {
  std::vector<std::string_view> items;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find('\0', pos);
    if (end == std::string_view::npos) end = bytes.size();
    // For "A\0B\0\Device\NdisWanIp\0\0" the items are A, B and the WAN device, and the empty
    // string at the end stops the walk.
    if (end == pos) break;  // the empty string that ends the list
    items.push_back(bytes.substr(pos, end - pos));
    pos = end + 1;
  }
  size_t wan = 0;
  while (wan < items.size() && items[wan] != kWanDevice) ++wan;
  // Index 0 means the device is already first and items.size() means it is absent. Both return the
  // empty result, so nothing is written.
  if (wan == 0 || wan == items.size()) return {};
  std::string out;
  out.reserve(bytes.size());
  auto put = [&out](std::string_view s) {
    out.append(s);
    out.push_back('\0');
  };
  put(items[wan]);
  for (size_t i = 0; i < items.size(); ++i)
    if (i != wan) put(items[i]);
  // Same byte length as before: the rest (list end, padding) as it was.
  out.append(bytes.substr(std::min(out.size(), bytes.size())));
  // put adds a NUL after the last string even when the bytes ended without one. The resize trims
  // that extra byte, so the length matches the value that was read.
  out.resize(bytes.size(), '\0');
  return out;
}

void RepairBindingOrder() {
  platform::MachineValue v = platform::ReadMachineValue(kLinkageKey, "Bind", 1024);
  if (v.status != platform::MachineStatus::Ok) return;
  std::string reordered = ReorderBindList(v.bytes);
  if (reordered.empty()) return;
  if (!platform::WriteMachineMultiString(kLinkageKey, "Bind", reordered))
    platform::DebugOutput("修改错误");
}

std::string UnsupportedProtocolsFor(bool vistaOrLater) {
  return vistaOrLater ? std::string() : std::string("IPSEC|SSTP");
}

std::string UnsupportedProtocolsFor(bool vistaOrLater, std::string_view undialable) {
  std::string out = UnsupportedProtocolsFor(vistaOrLater);
  size_t pos = 0;
  // The bound is <= so that the piece after the last '|', or the whole text when it has none, is
  // read too. Empty pieces are skipped.
  while (pos <= undialable.size()) {
    size_t end = undialable.find('|', pos);
    if (end == std::string_view::npos) end = undialable.size();
    std::string_view name = undialable.substr(pos, end - pos);
    pos = end + 1;
    if (name.empty()) continue;
    bool listed = false;
    // The name is checked against everything in out so far, including names added from earlier
    // pieces. With vistaOrLater false, "SSTP|PPTP|PPTP" gives "IPSEC|SSTP|PPTP".
    for (size_t at = 0; at <= out.size();) {
      size_t stop = out.find('|', at);
      if (stop == std::string::npos) stop = out.size();
      if (std::string_view(out).substr(at, stop - at) == name) listed = true;
      at = stop + 1;
    }
    if (listed) continue;
    if (!out.empty()) out += '|';
    out += name;
  }
  return out;
}

std::string UnsupportedProtocols() {
  return UnsupportedProtocolsFor(IsVistaOrLater(), platform::UndialableProtocols());
}
