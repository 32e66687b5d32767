#pragma once
// CAboutFrame: the modal "about" dialog. Closes with result 1 on its close
// button or Escape, and deletes itself when its window is gone.
// UI thread.
#include <string>

#include "windows/dialog_frame.h"

class CAboutFrame : public CDialogFrame {
 public:
  CAboutFrame() : CDialogFrame("about.xml", 1) {}
  // Creates the dialog over `owner`, centres it, shows it with the focus and
  // runs it modally. Returns 1, or -1 when it could not be shown.
  static int Run(ui::WindowWnd* owner);

  std::string GetWindowClassName() const override { return "AboutFrame"; }
  void Notify(ui::NotifyMsg& msg) override;
};
