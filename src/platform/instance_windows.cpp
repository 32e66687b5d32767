/*
 * Keeps the process-wide InstanceWindows in one slot guarded by a mutex. The first
 * CurrentInstanceWindows call fills an empty slot with the system's implementation, and
 * InstallInstanceWindows swaps in another one.
 */
#include "platform/instance_windows.h"

#include <mutex>

namespace platform {
namespace {

std::mutex& Guard() {
  // Allocated and never freed, so the mutex and the slot are not destroyed at exit and stay usable
  // by a late caller.
  static std::mutex& m = *new std::mutex;
  return m;
}

std::unique_ptr<InstanceWindows>& Slot() {
  static std::unique_ptr<InstanceWindows>& impl = *new std::unique_ptr<InstanceWindows>;
  return impl;
}

}  // namespace

InstanceWindows& CurrentInstanceWindows() {
  std::lock_guard<std::mutex> hold(Guard());
  if (!Slot()) Slot() = MakeSystemInstanceWindows();
  return *Slot();
}

void InstallInstanceWindows(std::unique_ptr<InstanceWindows> impl) {
  std::lock_guard<std::mutex> hold(Guard());
  Slot() = impl ? std::move(impl) : MakeSystemInstanceWindows();
}

}  // namespace platform
