/*
 * Drives the GTK back end for tests: installs it once as the current back end, pumps its loop for
 * a fixed time or until a condition holds, sends input through xdotool, and destroys the windows a
 * test left open. PumpGtk and WaitForGtk call ui::CurrentGtk() without checking it, so InstallGtk
 * must have succeeded first.
 */
#include "ui/gtk_fixture.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "ui/core/window_registry.h"

namespace uitest {

bool InstallGtk(std::string* error) {
  // Returns early when GTK is already current, so repeated calls in one process install it only
  // once.
  if (ui::CurrentGtk()) return true;
  // No accessibility bus in tests: it only slows start-up down.
  setenv("NO_AT_BRIDGE", "1", 1);
  auto backend = ui::GtkBackend::Create(error);
  // On failure Create has filled `error`, and no back end is installed.
  if (!backend) return false;
  ui::SetBackend(std::move(backend));
  return true;
}

void PumpGtk(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // A do-while, so even `ms` of 0 pumps the loop once.
  do {
    ui::CurrentGtk()->Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } while (std::chrono::steady_clock::now() < end);
}

bool WaitForGtk(const std::function<bool()>& ok, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    ui::CurrentGtk()->Pump();
    if (ok()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // One last check after the deadline, so a condition that became true during the final sleep
  // still counts.
  return ok();
}

int Xdotool(const std::string& args) {
  return std::system(("xdotool " + args + " >/dev/null 2>&1").c_str());
}

GtkWidget* WidgetOf(const ui::WindowWnd& wnd) {
  ui::GtkHost* h = ui::CurrentGtk() ? ui::CurrentGtk()->HostOf(wnd) : nullptr;
  return h ? h->Widget() : nullptr;
}

void DestroyLiveWindows() {
  // At most 20 passes, newest window first; pumping between them lets GTK process each
  // destruction.
  for (int i = 0; i < 20 && !ui::LiveWindows().empty(); ++i) {
    ui::LiveWindows().back()->Destroy();
    if (ui::CurrentGtk()) PumpGtk(20);
  }
}

}  // namespace uitest
