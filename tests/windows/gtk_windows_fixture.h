#pragma once
// The shared windows on the GTK back end: the GTK test fixture plus the
// English texts and the built skin every window loads. Main thread.
#include <filesystem>

#include "ui/gtk_fixture.h"
#include "windows_fixture.h"

class GtkWindowsFixture : public uitest::GtkTest {
 protected:
  void SetUp() override {
    GtkTest::SetUp();
    if (HasFatalFailure()) return;
    dir = InstallTestTextsAndSkin();
  }
  void TearDown() override {
    GtkTest::TearDown();
    if (!dir.empty()) RemoveTestTextsAndSkin(dir);
  }
  using uitest::GtkTest::Pump;
  using uitest::GtkTest::WaitFor;
  static int Xdotool(const std::string& args) { return uitest::Xdotool(args); }
  static GtkWidget* WidgetOf(const ui::WindowWnd& wnd) { return uitest::WidgetOf(wnd); }

  std::filesystem::path dir;
};
