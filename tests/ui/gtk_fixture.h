#pragma once
// The GTK back end on the X display, for the tests that need it: installed
// once per process (CI starts Xvfb; without a display the tests fail), the
// loop pumped for a while or until a condition holds, real input through
// xdotool, and the windows a test left open destroyed after it. Main thread
// of the tests only.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "ui/backend/gtk/gtk_backend_linux.h"
#include "ui/core/window_wnd.h"

namespace uitest {

// Makes GTK the current back end unless it already is; false with the
// reason when it cannot start (no display).
bool InstallGtk(std::string* error);
// Runs GTK's events and this thread's queue for `ms`.
void PumpGtk(int ms);
// Pumps until `ok` holds or `ms` passed; returns `ok()`.
bool WaitForGtk(const std::function<bool()>& ok, int ms = 3000);
// Runs xdotool with `args` on the display; its exit code.
int Xdotool(const std::string& args);
// The top-level widget of a window of the GTK back end, or nullptr.
GtkWidget* WidgetOf(const ui::WindowWnd& wnd);
// Destroys the windows still open, newest first, pumping between them.
void DestroyLiveWindows();

class GtkTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    ASSERT_TRUE(InstallGtk(&error)) << "these tests need an X display: " << error;
  }
  void SetUp() override { ASSERT_TRUE(ui::CurrentGtk()) << "no display"; }
  void TearDown() override { DestroyLiveWindows(); }

  static ui::GtkBackend& Gtk() { return *ui::CurrentGtk(); }
  static void Pump(int ms) { PumpGtk(ms); }
  static bool WaitFor(const std::function<bool()>& ok, int ms = 3000) { return WaitForGtk(ok, ms); }
};

}  // namespace uitest
