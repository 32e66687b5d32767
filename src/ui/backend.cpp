/*
 * Keeps the process-wide back end in a mutex-guarded slot. The headless back end is created lazily
 * when none was installed. Slot and lock are never destroyed.
 */
#include "ui/backend.h"

#include <mutex>

#include "ui/headless_backend.h"

namespace ui {
namespace {

std::mutex& BackendLock() {
  static std::mutex& m = *new std::mutex;
  return m;
}

std::unique_ptr<Backend>& Slot() {
  static std::unique_ptr<Backend>& backend = *new std::unique_ptr<Backend>;
  return backend;
}

}  // namespace

Backend& GetBackend() {
  std::lock_guard<std::mutex> lock(BackendLock());
  if (!Slot()) Slot() = std::make_unique<HeadlessBackend>();
  return *Slot();
}

void SetBackend(std::unique_ptr<Backend> backend) {
  std::lock_guard<std::mutex> lock(BackendLock());
  Slot() = std::move(backend);
}

// Null whenever the installed back end is not headless.
HeadlessBackend* CurrentHeadless() { return dynamic_cast<HeadlessBackend*>(&GetBackend()); }

int MessageLoop() { return GetBackend().RunLoop({}); }

void PostQuitMessage(int code) { GetBackend().PostQuit(code); }

}  // namespace ui
