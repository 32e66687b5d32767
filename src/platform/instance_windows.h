#pragma once
// Finding the top-level windows of another running copy by window class
// name ("VolanFrame", "LoginFrame", "__IrregularWindowClass") and bringing
// them forward. Windows: FindWindowW, ShowWindow(SW_SHOWNORMAL),
// SetForegroundWindow. Linux: windows of other processes are not reachable
// by class; the GTK back end installs its own implementation, and until then
// the default finds none. Main thread.
#include <cstdint>
#include <memory>
#include <string_view>

namespace platform {

// An opaque reference to another process's window; 0 is none.
struct ForeignWindow {
  std::uintptr_t id = 0;
  explicit operator bool() const { return id != 0; }
};

class InstanceWindows {
 public:
  virtual ~InstanceWindows() = default;
  virtual ForeignWindow Find(std::string_view className) = 0;
  virtual void ShowNormal(ForeignWindow w) = 0;
  virtual void BringToFront(ForeignWindow w) = 0;
};

// The system's own implementation (see above).
std::unique_ptr<InstanceWindows> MakeSystemInstanceWindows();

// The implementation in use: the system's, unless one was installed.
InstanceWindows& CurrentInstanceWindows();
// Replaces it (a UI back end, or a fake in tests); nullptr restores the
// system's.
void InstallInstanceWindows(std::unique_ptr<InstanceWindows> impl);

}  // namespace platform
