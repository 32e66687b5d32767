// The connection attempt of the dialer connectors: services, phone book,
// credentials, routes, the dial and its progress.
#include <optional>

#include "platform/fs.h"
#include "platform/ini.h"
#include "routing/hosts_entry.h"
#include "routing/ipsec_policy.h"
#include "routing/ipv4_text.h"
#include "settings/setting_store.h"
#include "shell/environment.h"
#include "shell/language.h"
#include "shell/log.h"
#include "shell/paths.h"
#include "vpn/base_vpner.h"

namespace {

// Far beyond any phone book.
constexpr std::uintmax_t kMaxTemplate = 4u << 20;

std::string TemplatePath() { return ConfigDir() + "template.dll"; }
std::string PhonebookPath() { return ConfigDir() + "zepraacc.dll"; }

const char* EntryFor(int vpnType) {
  switch (vpnType) {
    case VPN_PPTP:
      return "volanacc-pptp";
    case VPN_L2TP:
      return "volanacc-l2tp";
    case VPN_IPSEC:
      return "volanacc-ikev2";
    case VPN_SSTP:
      return "volanacc-sstp";
    default:
      return "";
  }
}

bool DialsByHostName(int vpnType) { return vpnType == VPN_IPSEC || vpnType == VPN_SSTP; }

}  // namespace

bool BaseVpner::ConfigPhonebook(std::string* entry) {
  const std::string templatePath = TemplatePath();
  const std::string phonebook = PhonebookPath();
  WriteLog("模板文件：" + templatePath);
  WriteLog("PBK文件：" + phonebook);
  if (!platform::PathExists(templatePath)) return false;
  // Copied by hand: the Windows build's std::filesystem::copy_file refuses to
  // overwrite (it takes any two files there for the same one).
  std::optional<std::string> bytes = platform::ReadFileBytes(templatePath, kMaxTemplate);
  if (!bytes || !platform::WriteFileBytes(phonebook, *bytes)) {
    WriteLog("创建配置文件" + phonebook + "失败");
    return false;
  }
  if (!platform::PathExists(phonebook)) return false;
  *entry = EntryFor(vpnType);
  // The node's address comes from the service and ends up in the phone book
  // (or the hosts file): only a dotted IPv4 address goes there.
  if (!ParseIPv4(serverAddress)) {
    WriteLog("节点地址无效");
    return false;
  }
  if (Settings().UseDns() == "true")
    (void)platform::IniWriteString(phonebook, *entry, "IpDnsAddress", "127.0.0.1");
  std::string number = serverAddress;
  if (DialsByHostName(vpnType)) {
    number = ServiceHostName();
    if (number.empty()) {
      WriteLog("服务主机名无效");
      return false;
    }
    SetHostsEntry(serverAddress);
  }
  return platform::IniWriteString(phonebook, *entry, "PhoneNumber", number);
}

void BaseVpner::DoConnect() {
  WriteLog("开始准备连接DoConnect");
  SetState(STATE_CONNECTING, EV_PROGRESS, "str_connecting");
  for (const char* service : {"RasAuto", "Netman", "TapiSrv"}) {
    if (!EnsureServiceRunning(service)) {
      if (routeType == 0) DeleteRoute();
      SetState(STATE_FAILED, EV_FAILED, "str_rasservicefail");
      return;
    }
  }
  entryName.clear();
  std::string entry;
  if (!ConfigPhonebook(&entry)) {
    SetState(STATE_FAILED, EV_FAILED, "str_connect_failed");
    return;
  }
  WriteLog("已经ConfigPhonebook");
  const std::string phonebook = PhonebookPath();
  if (vpnType == VPN_L2TP) {
    platform::EntryCredentials credentials;
    credentials.userName = Settings().Username();
    bool clear = false;
    if (IpsecAllowed) {
      if (!EnsureServiceRunning("PolicyAgent") ||
          (IsVistaOrLater() && !EnsureServiceRunning("IKEEXT"))) {
        if (routeType == 0) DeleteRoute();
        SetState(STATE_FAILED, EV_FAILED, "str_l2tpoveripsecfail");
        return;
      }
      credentials.mask = platform::CRED_PRESHARED_KEY;
      credentials.password = Settings().L2tpPsk();
    } else {
      // No key: the entry's stored user name is removed, and the user's
      // credentials travel in the dial parameters.
      credentials.mask = platform::CRED_USER_NAME;
      credentials.password = Settings().Password();
      clear = true;
    }
    dialer_->SetEntryCredentials(phonebook, entry, credentials, clear);
  }
  entryName = entry;
  platform::DialRequest request;
  request.phonebook = phonebook;
  request.entryName = entry;
  if (DialsByHostName(vpnType)) request.phoneNumber = ServiceHostName();
  request.userName = Settings().Username();
  request.password = Settings().Password();
  if (routeType == 0) AddRoute(0);
  rasConnection = 0;
  SetState(STATE_CONNECTING, EV_PROGRESS, "str_calling");
  // This attempt's own event: the previous attempt may still be finishing
  // and withdraws only its own.
  const std::unique_ptr<platform::DialEvent> done = dialer_->NewEvent();
  if (!Publish(&dialDoneEvent, done.get())) return;  // the program is ending: no new dial
  const std::uint32_t result = dialer_->Dial(request, &BaseVpner::RasDialCallback, &rasConnection);
  if (result != 0) {
    if (routeType == 0) DeleteRoute();
    HangUp();
    SetState(STATE_FAILED, EV_FAILED, "str_call_failed");
  } else if (done && !done->Wait(dialWaitMs) && !closing_) {
    // Withdrawn first: a report arriving now finds no attempt and is ignored.
    Withdraw(&dialDoneEvent, done.get());
    if (routeType == 0) DeleteRoute();
    HangUp();
    SetState(STATE_FAILED, EV_FAILED, GetLangText("str_call_failed") + GetLangText("str_ping_timeout"));
  }
  Withdraw(&dialDoneEvent, done.get());
}

bool BaseVpner::SignalDialDone() {
  std::lock_guard<std::mutex> hold(eventsLock_);
  if (!dialDoneEvent) return false;
  dialDoneEvent->Set();
  return true;
}

void BaseVpner::DialFailed(const std::string& text) {
  if (routeType == 0) DeleteRoute();
  HangUp();
  SetState(STATE_FAILED, EV_FAILED, text);
}

void BaseVpner::OnDialConnected() {
  SignalDialDone();
  autoReconnect = true;
  if (routeType == 1) AddRoute(1);
  SetState(STATE_CONNECTED, EV_CONNECTED, "str_connect_ok");
  // Without a watcher the end of this connection goes unreported.
  StartWorker([] { WatchDisconnectThread(); });
}

void BaseVpner::RasDialCallback(int dialState, std::uint32_t error) {
  BaseVpner* self = s_pInstance;
  if (!self || self->closing_) return;
  if (error != 0) {
    const std::string text =
        "错误" + std::to_string(error) + "-" + self->dialer_->ErrorText(error);
    // An error after the attempt was given up is ignored.
    if (!self->SignalDialDone()) return;
    self->DialFailed(text);
    return;
  }
  switch (dialState) {
    case platform::DIAL_OPEN_PORT:
      self->SetState(STATE_CONNECTING, EV_PROGRESS, "str_port_opening");
      break;
    case platform::DIAL_PORT_OPENED:
      self->SetState(STATE_CONNECTING, EV_PROGRESS, "str_port_opened");
      break;
    case platform::DIAL_CONNECT_DEVICE:
      self->SetState(STATE_CONNECTING, EV_PROGRESS, "str_device_connecting");
      break;
    case platform::DIAL_DEVICE_CONNECTED:
      self->SetState(STATE_CONNECTING, EV_PROGRESS, "str_device_connected");
      break;
    case platform::DIAL_AUTHENTICATE:
      self->SetState(STATE_CONNECTING, EV_PROGRESS, "str_authenticating");
      break;
    case platform::DIAL_CONNECTED:
      self->OnDialConnected();
      break;
    case platform::DIAL_DISCONNECTED:
      self->SignalDialDone();
      break;
    default:
      break;
  }
}
