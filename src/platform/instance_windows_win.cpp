/*
 * Windows implementation of InstanceWindows: the class name is widened and looked up with
 * FindWindowW, and the HWND travels as ForeignWindow's integer id, which ToHwnd turns back into a
 * handle.
 */
#include "platform/instance_windows.h"
#include "platform/win/wide.h"

#include <windows.h>

namespace platform {
namespace {

HWND ToHwnd(ForeignWindow w) { return reinterpret_cast<HWND>(w.id); }

class Win32InstanceWindows : public InstanceWindows {
 public:
  ForeignWindow Find(std::string_view className) override {
    // A null window name matches any title; when nothing matches, the null HWND becomes id 0, the
    // empty ForeignWindow.
    HWND h = FindWindowW(win::Widen(className).c_str(), nullptr);
    return ForeignWindow{reinterpret_cast<std::uintptr_t>(h)};
  }
  void ShowNormal(ForeignWindow w) override {
    // An empty ForeignWindow is ignored here and in BringToFront.
    if (w) ShowWindow(ToHwnd(w), SW_SHOWNORMAL);
  }
  void BringToFront(ForeignWindow w) override {
    if (w) SetForegroundWindow(ToHwnd(w));
  }
};

}  // namespace

std::unique_ptr<InstanceWindows> MakeSystemInstanceWindows() {
  return std::make_unique<Win32InstanceWindows>();
}

}  // namespace platform
