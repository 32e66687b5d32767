#include "ui/core/backend.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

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
  if (!Slot()) {
    std::fputs("ui: no back end installed (the entry point must call ui::SetBackend)\n", stderr);
    std::abort();
  }
  return *Slot();
}

bool HasBackend() {
  std::lock_guard<std::mutex> lock(BackendLock());
  return Slot() != nullptr;
}

void SetBackend(std::unique_ptr<Backend> backend) {
  std::lock_guard<std::mutex> lock(BackendLock());
  Slot() = std::move(backend);
}

WindowKind KindFromStyles(uint32_t style, uint32_t exStyle, bool owned) {
  const bool tool = (exStyle & UIWS_EX_TOOLWINDOW) != 0;
  if ((style & UIWS_POPUP) && owned) return WindowKind::Dialog;
  return tool ? WindowKind::Tool : WindowKind::Main;
}

int MessageLoop() { return GetBackend().RunLoop({}); }

void PostQuitMessage(int code) { GetBackend().PostQuit(code); }

}  // namespace ui
