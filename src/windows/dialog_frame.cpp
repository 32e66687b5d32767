/*
 * Routes a dialog's messages: creation and Escape are answered here, frame messages by the shared
 * dialog rules, and the rest by the paint manager and then the default window handler.
 */
#include "windows/dialog_frame.h"

#include "windows/window_rules.h"

ui::MsgResult CDialogFrame::HandleMessage(uint32_t msg, ui::MsgParamW w, ui::MsgParamL l) {
  ui::MsgResult result = 0;
  switch (msg) {
    case ui::UIMSG_CREATE:
      windows::StripCaption(*this);
      windows::BuildLayout(*this, m_pm, layout_, this);
      return 0;
    case ui::UIMSG_KEYDOWN:
      if (w == ui::UIVK_ESCAPE) {
        Close(escape_result_);
        return 0;
      }
      break;
    default:
      if (windows::HandleDialogFrame(*this, m_pm, msg, w, l, result)) return result;
  }
  if (m_pm.MessageHandler(msg, w, l, result)) return result;
  return ui::WindowWnd::HandleMessage(msg, w, l);
}
