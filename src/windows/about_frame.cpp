/*
 * Shows the about dialog modally and fills its texts from the language table when the window
 * initialises.
 */
#include "windows/about_frame.h"

#include "shell/language.h"
#include "ui/core/control.h"
#include "windows/control_names.h"
#include "windows/window_rules.h"

int CAboutFrame::Run(ui::WindowWnd* owner) {
  // Allocated on the heap because the dialog deletes itself when its window ends; only a failed
  // creation leaves the delete to this function.
  auto* about = new CAboutFrame();
  if (!windows::CreateDialogOver(*about, owner)) {
    delete about;
    return -1;
  }
  about->ShowWindow(true, true);
  return about->ShowModal();
}

void CAboutFrame::Notify(ui::NotifyMsg& msg) {
  if (msg.type == "windowinit") {
    // Each of these shows the text whose id is its own name.
    for (const char* name : ControlNames{"about_title", "des1", "des2", "des3", "des4",
                                         "copyright1", "copyright2"}) {
      if (ui::Control* c = m_pm.FindControl(name)) c->SetText(GetLangText(name));
    }
  } else if (msg.type == "click" && IsControl(msg, "closebtn")) {
    Close(1);
  }
}
