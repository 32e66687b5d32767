#include "vpn/connector_workers.h"

#include <system_error>
#include <thread>

bool ConnectorWorkers::Start(std::function<void()> body) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    ++running_;
  }
  try {
    std::thread([this, body = std::move(body)]() mutable {
      body();
      body = nullptr;  // whatever it holds goes before the connector may
      Done();
    }).detach();
    return true;
  } catch (const std::system_error&) {
    Done();
    return false;
  }
}

void ConnectorWorkers::Done() {
  // Notified under the lock: the moment WaitAll sees zero it may free this
  // object, so nothing of it is touched after the lock is released.
  std::lock_guard<std::mutex> hold(lock_);
  --running_;
  allDone_.notify_all();
}

void ConnectorWorkers::WaitAll() {
  std::unique_lock<std::mutex> hold(lock_);
  allDone_.wait(hold, [this] { return running_ == 0; });
}

int ConnectorWorkers::Running() {
  std::lock_guard<std::mutex> hold(lock_);
  return running_;
}
