/*
 * Holds the one process-wide back end in a slot guarded by a mutex, plus helpers every back end
 * shares: the window kind from styles, the outermost message loop and the start rectangle of a new
 * window. The mutex and slot are heap objects that are never destroyed, so they stay usable during
 * static destruction.
 */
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
  // An owned popup is a dialog even with the tool style; an owned window without UIWS_POPUP is
  // Main or Tool.
  if ((style & UIWS_POPUP) && owned) return WindowKind::Dialog;
  return tool ? WindowKind::Tool : WindowKind::Main;
}

int MessageLoop() { return GetBackend().RunLoop({}); }

void PostQuitMessage(int code) { GetBackend().PostQuit(code); }

Rect InitialWindowRect(const Rect& requested, const Rect& work) {
  Rect r = requested;
  if (r.left == UI_USEDEFAULT || r.top == UI_USEDEFAULT) {
    // Here right and bottom are read as a width and height: requested {default, default, 400, 300}
    // in work area {0, 40, ...} gives {0, 40, 400, 340}.
    const int cx = r.right == UI_USEDEFAULT ? 0 : r.right;
    const int cy = r.bottom == UI_USEDEFAULT ? 0 : r.bottom;
    return {work.left, work.top, work.left + cx, work.top + cy};
  }
  if (r.right == UI_USEDEFAULT) r.right = r.left;
  if (r.bottom == UI_USEDEFAULT) r.bottom = r.top;
  return r;
}

}  // namespace ui
