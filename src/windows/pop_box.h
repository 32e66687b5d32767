#pragma once
// CPopBox: the program's message box. A kind ("ok", "okcancel",
// "update_now", "restart") picks the layout (kind + ".xml") and the texts; the
// message is shown as given (callers pass translated text). Results: 1 for
// "ok", 2 for "cancel", the close button or Escape. The box deletes itself
// when its window is gone, so a caller must not touch it after ShowModal.
// UI thread (the notice thread's boxes belong to that thread).
#include <string>

#include "windows/dialog_frame.h"

class CPopBox : public CDialogFrame {
 public:
  CPopBox(std::string kind, std::string message);

  // Creates the box as a dialog over `parent`, centres and shows it with
  // the focus. False when no window could be made (the object is then still
  // the caller's to delete).
  bool ShowBox(ui::WindowWnd* parent);

  std::string GetWindowClassName() const override { return "PopBox"; }
  void Notify(ui::NotifyMsg& msg) override;

  const std::string BoxKind;

 private:
  void SetTexts();

  std::string message_;
};

// Shows a modal box of `kind` over `parent` and returns its result (1 or 2),
// or -1 when the box could not be shown.
int ShowPopBox(ui::WindowWnd* parent, const std::string& kind, const std::string& message);
