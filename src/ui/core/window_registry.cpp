/*
 * Keeps a process-wide list of live windows and their threads behind one mutex. Windows are added
 * when created and removed when destroyed or deleted, and lookups answer whether a pointer still
 * names a live window.
 */
#include "ui/core/window_registry.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace ui {
namespace {

std::mutex& RegistryLock() {
  // The mutex and the list are never deleted, so calls made during static destruction still find
  // them.
  static std::mutex& m = *new std::mutex;
  return m;
}

std::vector<std::pair<WindowWnd*, std::thread::id>>& Registry() {
  static std::vector<std::pair<WindowWnd*, std::thread::id>>& r =
      *new std::vector<std::pair<WindowWnd*, std::thread::id>>;
  return r;
}

}  // namespace

void RegisterWindow(WindowWnd* wnd, std::thread::id thread) {
  std::lock_guard<std::mutex> lock(RegistryLock());
  Registry().emplace_back(wnd, thread);
}

void UnregisterWindow(WindowWnd* wnd) {
  std::lock_guard<std::mutex> lock(RegistryLock());
  auto& r = Registry();
  // Removes every entry for the pointer, duplicates included.
  r.erase(std::remove_if(r.begin(), r.end(), [wnd](const auto& e) { return e.first == wnd; }),
          r.end());
}

bool LookupWindow(const WindowWnd* wnd, std::thread::id& thread) {
  std::lock_guard<std::mutex> lock(RegistryLock());
  for (const auto& e : Registry()) {
    if (e.first == wnd) {
      thread = e.second;
      return true;
    }
  }
  return false;
}

// Returns a copy, so callers can walk it while windows register or unregister.
std::vector<WindowWnd*> LiveWindows() {
  std::lock_guard<std::mutex> lock(RegistryLock());
  std::vector<WindowWnd*> out;
  for (const auto& e : Registry()) out.push_back(e.first);
  return out;
}

}  // namespace ui
