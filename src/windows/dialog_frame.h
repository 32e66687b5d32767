#pragma once
// CDialogFrame: what the program's frameless dialogs (message box, about)
// share: on creation the caption style is dropped and the layout built with
// the dialog as its receiver; Escape closes with the dialog's Escape result;
// the frame messages (hit test, activation, frame size and paint) get the
// dialog answers; the rest goes to the paint manager and then to the window.
// The dialog deletes itself when its window is gone. UI thread.
#include <string>

#include "ui/core/notify.h"
#include "ui/core/paint_manager.h"
#include "ui/core/window_wnd.h"
#include "windows/ui_base.h"

class CDialogFrame : public CUIBase, public ui::WindowWnd, public ui::INotifyUI {
 public:
  uint32_t GetClassStyle() const override { return ui::UICS_DBLCLKS; }

 protected:
  CDialogFrame(std::string layout, int escapeResult)
      : layout_(std::move(layout)), escape_result_(escapeResult) {}
  ui::MsgResult HandleMessage(uint32_t msg, ui::MsgParamW w, ui::MsgParamL l) override;
  void OnFinalMessage() override { delete this; }

  ui::PaintManager m_pm;

 private:
  std::string layout_;
  int escape_result_;
};
