#include "vpn/open_vpner.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/fs.h"
#include "platform/text.h"
#include "settings/setting_store.h"
#include "shell/log.h"
#include "shell/paths.h"
#include "vpn/openvpn_config.h"

std::atomic<OpenVpner*> OpenVpner::s_pInstance{nullptr};

namespace {

// Far beyond any real template; a larger file is refused rather than cut.
constexpr std::uintmax_t kMaxTemplate = 1u << 20;
// Each prompt answer is the text, CR LF and a terminating zero in 128 bytes
// at OpenVPN's end.
constexpr std::size_t kMaxAnswer = 125;
constexpr const char* kUserPrompt = "Enter Auth Username:";
constexpr const char* kPasswordPrompt = "Enter Auth Password:";

// An answer ends at its CR LF: one with a line break or NUL inside, or one
// OpenVPN would cut, would leave it waiting at a prompt or answer it wrongly.
bool UsableAnswer(const std::string& text) {
  return text.size() <= kMaxAnswer && text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

// Text mode: the template's CR LF line ends read as LF.
std::string DropCarriageReturns(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

}  // namespace

OpenVpner::OpenVpner() : OpenVpner(MakeOpenVpnHost()) {}

OpenVpner::OpenVpner(std::unique_ptr<OpenVpnHost> host) : host_(std::move(host)) {
  s_pInstance = this;
}

OpenVpner::~OpenVpner() {
  OpenVpner* self = this;
  s_pInstance.compare_exchange_strong(self, nullptr);
}

void OpenVpner::Destroy() {
  Shutdown();
  delete this;
}

void OpenVpner::StopForShutdown() {
  std::lock_guard<std::recursive_mutex> hold(NotifyLock());
  // Nobody listens any more; the mark keeps an attempt from starting OpenVPN
  // and makes a running one end.
  connectMark = Mark::False;
  if (childRunning_) host_->SignalExit();
}

void OpenVpner::Connect() { StartWorker([] { OpenVpnConnectThread(); }); }

void OpenVpner::Disconnect() { StartWorker([] { OpenVpnDisconnectThread(); }); }

void OpenVpner::OpenVpnConnectThread() {
  OpenVpner* self = s_pInstance;
  if (!self) return;
  {
    std::lock_guard<std::recursive_mutex> hold(self->NotifyLock());
    ++self->attempts_;
  }
  self->CheckTapAdapter();
  if (!self->tapReady) {
    self->EndAttempt(STATE_FAILED, EV_FAILED, "str_tap_failed");
    return;
  }
  {
    std::lock_guard<std::recursive_mutex> hold(self->NotifyLock());
    // Asked to stop already: the state says "disconnecting", and the start
    // below ends the attempt without starting OpenVPN.
    if (self->connectMark != Mark::False)
      self->SetState(STATE_CONNECTING, EV_PROGRESS, "str_connecting");
  }
  if (!self->StartOpenVpn()) self->EndAttempt(STATE_FAILED, EV_FAILED, "str_connect_failed");
}

void OpenVpner::OpenVpnDisconnectThread() {
  OpenVpner* self = s_pInstance;
  if (!self) return;
  // Decided under the lock that OpenVPN's end is decided under: either this
  // comes first and the end is reported as the user's, or the end came first
  // and this finds nothing running.
  std::lock_guard<std::recursive_mutex> hold(self->NotifyLock());
  self->connectMark = Mark::False;
  self->StopOpenVpn();
  if (!self->childRunning_ && self->attempts_ == 0) {
    // Nothing runs that could end and say so: end here, or the state would
    // stay "disconnecting" for good.
    self->SetState(STATE_IDLE, EV_DISCONNECTED, "");
    self->connectMark = Mark::None;
  }
}

void OpenVpner::EndAttempt(int newState, int ev, const std::string& txt) {
  std::lock_guard<std::recursive_mutex> hold(NotifyLock());
  SetState(newState, ev, txt);
  if (attempts_ > 0) --attempts_;
}

void OpenVpner::CheckTapAdapter() {
  switch (host_->FindAdapter()) {
    case OpenVpnHost::Adapter::Unknown:
      return;  // tapReady keeps what it was
    case OpenVpnHost::Adapter::Present:
      tapReady = true;
      return;
    case OpenVpnHost::Adapter::Missing:
      break;
  }
  if (!host_->CanInstallDriver()) {
    tapReady = false;
    return;
  }
  SetState(STATE_CONNECTING, EV_PROGRESS, "str_tap_installing");
  switch (host_->InstallDriver()) {
    case OpenVpnHost::Install::NotStarted:
      return;
    case OpenVpnHost::Install::Installed:
      tapReady = true;
      SetState(STATE_CONNECTING, EV_PROGRESS, "str_tap_ok");
      return;
    case OpenVpnHost::Install::Failed:
      tapReady = false;
      // Only progress here; the connect thread reports the failure.
      SetState(STATE_CONNECTING, EV_PROGRESS, "str_tap_failed");
      return;
  }
}

bool OpenVpner::WriteClientConfig() {
  // Both come from the service and end up in a file OpenVPN obeys.
  if (!openvpn::IsDottedIpv4(serverAddress) || !openvpn::IsPortNumber(servicePort)) {
    WriteLog("OVPN节点地址或端口无效");
    return false;
  }
  const std::string templatePath = OpenVpnDir() + "template.ovpn";
  if (!platform::PathExists(templatePath)) return false;
  std::optional<std::string> text = platform::ReadFileBytes(templatePath, kMaxTemplate + 1);
  if (!text || text->size() > kMaxTemplate) return false;
  std::string client =
      openvpn::EditClientConfig(DropCarriageReturns(*text), vpnType,
                                platform::Utf8ToAnsi(serverAddress), platform::Utf8ToAnsi(servicePort));
  client += '\n';
  // Rewritten only when it changed: the write sits between Connect and
  // OpenVPN's start, and a file truncated and rewritten may be flushed to
  // disk on close.
  const std::string clientPath = OpenVpnDir() + "client.ovpn";
  std::optional<std::string> current = platform::ReadFileBytes(clientPath, kMaxTemplate + 2);
  if (current && *current == client) return true;
  return platform::WriteFileBytes(clientPath, client);
}

bool OpenVpner::StartFailed() {
  // The set applied before the start would otherwise stay until some later
  // connection ends.
  if (routeType == 0) host_->DeleteRoute();
  return false;
}

bool OpenVpner::StartOpenVpn() {
  if (routeType == 0) host_->AddRoute(0);
  if (!WriteClientConfig()) return StartFailed();
  const std::string username = Settings().Username();
  const std::string password = Settings().Password();
  if (!UsableAnswer(username) || !UsableAnswer(password)) {
    WriteLog("OVPN用户名或密码无法作答");
    return StartFailed();
  }
  std::unique_ptr<OpenVpnChild> child;
  bool stopped = false;
  {
    std::lock_guard<std::recursive_mutex> hold(NotifyLock());
    stopped = connectMark == Mark::False;
    if (!stopped) {
      child = host_->StartOpenVpn(username, password);
      childRunning_ = child != nullptr;
    }
  }
  if (stopped) {
    // The user asked to stop before OpenVPN ran: end as if it had.
    OnOpenVpnExit();
    return true;
  }
  if (!child) {
    WriteLog("创建进程出错");
    return StartFailed();
  }
  inactivityCount = 0;
  scanner_.Reset();
  std::uint64_t attempt = 0;
  {
    std::lock_guard<std::mutex> hold(watchLock_);
    watching_ = true;
    attempt = ++watched_;
  }
  StartWorker([this, attempt] { WatchAttempt(attempt); });
  // Open for the whole attempt: one line at a time arrives while OpenVPN
  // starts, and opening the file for each costs more than the line.
  std::ofstream log = OpenOpenVpnLog();
  log << "Openvpn Connect..." << std::flush;
  std::string chunk;
  std::string held;  // output that may be the start of a prompt
  while (child->ReadOutput(&chunk)) {
    scanner_.Feed(chunk);
    // Prompt pieces are answered, never logged: the answers are secrets and
    // the prompts are not OpenVPN's report.
    if (scanner_.Seen(kUserPrompt)) {
      held.clear();
      child->Answer(username + "\r\n");
    } else if (scanner_.Seen(kPasswordPrompt)) {
      held.clear();
      child->AnswerSecret(password + "\r\n");
      child->CloseInput();
    } else {
      ScanOutput();
      // A prompt may come in pieces; its start waits for the next piece.
      std::string text = held + chunk;
      std::size_t keep = std::max(openvpn::MarkerStartAtEnd(text, kUserPrompt),
                                  openvpn::MarkerStartAtEnd(text, kPasswordPrompt));
      held = text.substr(text.size() - keep);
      text.resize(text.size() - keep);
      if (!text.empty()) log << text << std::flush;
    }
  }
  if (!held.empty()) log << held << std::flush;
  log.close();
  // Collect OpenVPN before telling anyone, so a reconnect never meets it.
  child.reset();
  EndWatch();
  OnOpenVpnExit();
  return true;
}

void OpenVpner::OnOpenVpnOutput(std::string_view chunk) {
  scanner_.Feed(chunk);
  ScanOutput();
}

bool OpenVpner::FatalOutput() const {
  if (host_->StopsOnErrorWord()) return scanner_.Seen("error") || scanner_.Seen("Error");
  for (std::string_view line : openvpn::kLinuxFatalLines)
    if (scanner_.Seen(line)) return true;
  return false;
}

void OpenVpner::EndWatch() {
  std::lock_guard<std::mutex> hold(watchLock_);
  watching_ = false;
  watchEnded_.notify_all();
}

void OpenVpner::WatchAttempt(std::uint64_t attempt) {
  {
    std::unique_lock<std::mutex> hold(watchLock_);
    // A later attempt has its own watch.
    if (watchEnded_.wait_for(hold, attemptLimit,
                             [&] { return !watching_ || watched_ != attempt; }))
      return;
  }
  // Still no completed start: OpenVPN may be waiting minutes for a silent
  // node. Stopped, it ends as a failed attempt.
  std::lock_guard<std::recursive_mutex> hold(NotifyLock());
  if (childRunning_ && connectMark == Mark::None) {
    WriteLog("OVPN连接超时");
    host_->SignalExit();
  }
}

void OpenVpner::ScanOutput() {
  if (scanner_.Seen("Initialization Sequence Completed")) {
    EndWatch();
    inactivityCount = 0;
    if (routeType == 1) host_->AddRoute(1);
    // Marked before it is reported: a Disconnect answering the report must
    // find the mark set already, or its end would count as a drop.
    std::lock_guard<std::recursive_mutex> hold(NotifyLock());
    connectMark = Mark::True;
    SetState(STATE_CONNECTED, EV_CONNECTED, "str_connect_ok");
  } else if (FatalOutput()) {
    StopOpenVpn();
  } else if (scanner_.Seen("Inactivity timeout")) {
    if (++inactivityCount >= 3) StopOpenVpn();
  }
}

void OpenVpner::StopOpenVpn() {
  std::lock_guard<std::recursive_mutex> hold(NotifyLock());
  if (connectMark == Mark::False) SetState(STATE_DISCONNECTING, EV_DISCONNECTING, "str_disconnecing");
  host_->SignalExit();
}

void OpenVpner::OnOpenVpnExit() {
  if (routeType == 0) host_->DeleteRoute();
  std::lock_guard<std::recursive_mutex> hold(NotifyLock());
  childRunning_ = false;
  const Mark mark = connectMark;
  const int now = state;
  if (mark == Mark::False && (now == STATE_CONNECTED || now == STATE_DISCONNECTING)) {
    EndAttempt(STATE_IDLE, EV_DISCONNECTED, "");
    WriteLog("OVPN手动断开");
  } else if (mark == Mark::True) {
    EndAttempt(STATE_IDLE, EV_DROPPED, "");
    WriteLog("OVPN异常断开");
  } else {
    EndAttempt(STATE_FAILED, EV_FAILED, "str_connect_failed");
    WriteLog("OVPN连接失败");
  }
  inactivityCount = 0;
  connectMark = Mark::None;
}

std::ofstream OpenVpner::OpenOpenVpnLog() {
  // A copy for the user to read; the connection does not depend on it, so a
  // log that cannot be opened just stays unwritten.
  return std::ofstream(platform::U8Path(ExeDir() + "openvpn.log"),
                       std::ios::binary | std::ios::trunc);
}

std::string OpenVpner::ConnectMark() const {
  switch (connectMark.load()) {
    case Mark::True:
      return "true";
    case Mark::False:
      return "false";
    case Mark::None:
      break;
  }
  return "";
}
