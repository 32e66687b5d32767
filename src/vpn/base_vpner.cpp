#include "vpn/base_vpner.h"

#include "routing/route_table.h"
#include "shell/log.h"

std::atomic<BaseVpner*> BaseVpner::s_pInstance{nullptr};

BaseVpner::BaseVpner() { s_pInstance = this; }

BaseVpner::~BaseVpner() { s_pInstance = nullptr; }

void BaseVpner::Destroy() {
  Shutdown();
  delete this;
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
  // A handle only comes from the dialer back end, which hangs it up and
  // waits 1000 ms for the line to settle; here there is none to release.
  rasConnection = 0;
}

bool BaseVpner::EnsureServiceRunning(const std::string&) {
  // No dialer back end in this build: nothing the dialer needs is running.
  return false;
}

void BaseVpner::DoConnect() {
  WriteLog("开始准备连接DoConnect");
  SetState(STATE_CONNECTING, EV_PROGRESS, "str_connecting");
  for (const char* service : {"RasAuto", "Netman", "TapiSrv"}) {
    if (!EnsureServiceRunning(service)) {
      RoutesTunnelDown(routeType);
      SetState(STATE_FAILED, EV_FAILED, "str_rasservicefail");
      return;
    }
  }
  // Phone book, credentials, routes and dialing follow with the dialer back
  // end; without it the loop above has already failed the attempt.
  entryName.clear();
  RoutesTunnelDown(routeType);
  SetState(STATE_FAILED, EV_FAILED, "str_call_failed");
}
