#include "vpn/base_vpner.h"

#include <algorithm>

#include "platform/fs.h"
#include "routing/hosts_entry.h"
#include "routing/route_table.h"
#include "shell/log.h"
#include "shell/paths.h"

std::atomic<BaseVpner*> BaseVpner::s_pInstance{nullptr};

namespace {

// The line settles this long after a hang-up before anyone dials again.
constexpr int kHangUpSettleMs = 1000;

}  // namespace

BaseVpner::BaseVpner() : BaseVpner(platform::MakeDialer(ExeDir())) {}

BaseVpner::BaseVpner(std::unique_ptr<platform::Dialer> dialer) : dialer_(std::move(dialer)) {
  s_pInstance = this;
}

BaseVpner::~BaseVpner() {
  BaseVpner* self = this;
  s_pInstance.compare_exchange_strong(self, nullptr);
}

void BaseVpner::Destroy() {
  Shutdown();
  delete this;
}

void BaseVpner::StopForShutdown() {
  // Wake whatever waits: the connect thread on the dial's outcome, the
  // watcher on the end of the connection. Both see closing_ and report
  // nothing; set under the lock, so a watcher that has not made its event
  // yet sees it before it would wait.
  std::lock_guard<std::mutex> hold(eventsLock_);
  closing_ = true;
  for (platform::DialEvent* e : waiting_) e->Set();
}

void BaseVpner::Connect() {
  WriteLog("开始连接线程ConnectThread");
  if (!StartWorker([] { ConnectThread(); })) WriteLog("开启ConnectThread线程失败");
}

void BaseVpner::Disconnect() {
  // A failure to start is not reported: the connection simply stays.
  StartWorker([] { DisconnectThread(); });
}

int BaseVpner::ConnectThread() {
  WriteLog("进入连接线程ConnectThread");
  if (BaseVpner* self = s_pInstance)
    self->DoConnect();
  else
    WriteLog("s_pInstance 为Null");
  return 0;
}

int BaseVpner::DisconnectThread() {
  BaseVpner* self = s_pInstance;
  if (!self) return 0;
  {
    // Checked and reported as one step: an end reported meanwhile is not
    // overwritten by a late "disconnecting".
    std::lock_guard<std::recursive_mutex> hold(self->NotifyLock());
    if (self->state == STATE_CONNECTED)
      self->SetState(STATE_DISCONNECTING, EV_DISCONNECTING, "str_disconnecing");
  }
  // The coming end of the connection is the user's doing.
  self->autoReconnect = false;
  self->HangUp();
  return 0;
}

void BaseVpner::HangUp() {
  std::uintptr_t connection = rasConnection.exchange(0);
  if (!connection) return;
  dialer_->HangUp(connection);
  dialer_->Pause(kHangUpSettleMs);
}

bool BaseVpner::Publish(platform::DialEvent** slot, platform::DialEvent* event) {
  std::lock_guard<std::mutex> hold(eventsLock_);
  if (closing_) return false;
  if (slot) *slot = event;
  if (event) waiting_.push_back(event);
  return true;
}

void BaseVpner::Withdraw(platform::DialEvent** slot, platform::DialEvent* event) {
  std::lock_guard<std::mutex> hold(eventsLock_);
  if (slot && *slot == event) *slot = nullptr;
  auto it = std::find(waiting_.begin(), waiting_.end(), event);
  if (it != waiting_.end()) waiting_.erase(it);
}

int BaseVpner::WatchDisconnectThread() {
  BaseVpner* self = s_pInstance;
  if (!self) return 0;
  const std::uintptr_t connection = self->rasConnection;
  if (!connection) return 0;
  const std::unique_ptr<platform::DialEvent> drop = self->dialer_->NewEvent();
  if (!drop) return 0;
  if (!self->Publish(nullptr, drop.get())) return 0;
  const bool watched = self->dialer_->NotifyOnEnd(connection, drop.get());
  if (watched) drop->Wait(-1);
  self->Withdraw(nullptr, drop.get());
  if (!watched || self->closing_) return 0;
  if (self->autoReconnect) self->HangUp();  // nobody asked; the handle is released here
  if (self->routeType == 0) {
    self->DeleteRoute();
    WriteLog("已经执行了DeleteRoute");
  }
  self->entryName.clear();
  if (self->autoReconnect)
    self->SetState(STATE_IDLE, EV_DROPPED, "");
  else
    self->SetState(STATE_IDLE, EV_DISCONNECTED, "");
  return 0;
}

void BaseVpner::AddRoute(int set) { ::AddRoute(set); }

void BaseVpner::DeleteRoute() { ::DeleteRoute(); }

void BaseVpner::SetHostsEntry(const std::string& ip) { ::SetHostsEntry(ip); }

bool BaseVpner::EnsureServiceRunning(const std::string& name) {
  std::unique_ptr<platform::SystemService> service = dialer_->OpenSystemService(name);
  if (!service) return false;
  std::optional<bool> running = service->Running();
  if (!running) {
    dialer_->ShowMessage("查询状态失败");
    return false;
  }
  if (*running) return true;
  if (!service->SetAutoStart()) {
    dialer_->ShowMessage("设置服务自动失败");
    return false;
  }
  if (!service->Start()) {
    dialer_->ShowMessage("服务启动失败");
    return false;
  }
  // A service that never comes up must not hold the attempt for ever: ask a
  // bounded number of times, a little apart.
  for (int i = 0; i < servicePolls; ++i) {
    running = service->Running();
    if (!running) return false;
    if (*running) return true;
    dialer_->Pause(servicePollMs);
  }
  WriteLog("服务启动超时 " + name);
  return false;
}

bool BaseVpner::ImportCaCertificate() {
  const char sep = platform::DirSeparator();
  return dialer_->ImportRootCertificate(ExeDir() + "cert" + sep + "ca.crt");
}
