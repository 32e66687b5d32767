/*
 * Shared frame handling for the update program's frameless windows. BuildFrame runs once on
 * UIMSG_CREATE: it strips the caption, binds the paint manager and attaches the skin layout. Each
 * window's own HandleMessage tries HandleFrameMessage for any message its switch does not take,
 * before passing it to the paint manager.
 */
#include "updater/update_frame.h"

#include <string_view>

#include "ui/core/control.h"
#include "ui/core/dialog_builder.h"
#include "ui/skin/skin_package.h"

namespace updater {

void BuildFrame(ui::WindowWnd& wnd, ui::PaintManager& pm, const std::string& layout,
                ui::INotifyUI* receiver) {
  uint32_t style = wnd.GetStyle();
  style &= ~(ui::UIWS_CAPTION | ui::UIWS_MAXIMIZEBOX);
  wnd.SetStyle(style | ui::UIWS_CLIPSIBLINGS | ui::UIWS_CLIPCHILDREN);
  pm.Init(&wnd);
  ui::Control* root = nullptr;
  if (auto skin = ui::CurrentSkin()) {
    ui::DialogBuilder builder(skin->Loader());
    // The paint manager is initialised first because the builder receives &pm for the controls it
    // creates; with no current skin, root stays null and a null dialog is attached.
    root = builder.Create(layout, nullptr, &pm);
  }
  pm.AttachDialog(root);
  pm.AddNotifier(receiver);
}

bool HandleFrameMessage(ui::WindowWnd& wnd, ui::PaintManager& pm, uint32_t msg, ui::MsgParamW w,
                        ui::MsgParamL l,
                        ui::MsgResult& result) {
  switch (msg) {
    case ui::UIMSG_NCHITTEST: {
      const ui::Point pt = wnd.ScreenToClient(ui::PointFromParam(l));
      const ui::Rect caption = pm.GetCaptionRect();
      const ui::Rect client = wnd.GetClientRect();
      result = ui::UIHT_CLIENT;
      // Caption left and right are insets from the client edges, while top and bottom are
      // absolute: a 500-wide client with caption {0,0,100,30} drags at x 0..399, y 0..29 unless a
      // ButtonUI is there.
      if (pt.x >= client.left + caption.left && pt.x < client.right - caption.right &&
          pt.y >= caption.top && pt.y < caption.bottom) {
        ui::Control* c = pm.FindControl(pt);
        if (!c || std::string_view(c->GetClass()) != "ButtonUI") result = ui::UIHT_CAPTION;
      }
      return true;
    }
    case ui::UIMSG_NCACTIVATE:
      result = wnd.IsIconic() ? 0 : (w == 0 ? 1 : 0);
      return true;
    case ui::UIMSG_NCCALCSIZE:
    case ui::UIMSG_NCPAINT:
      result = 0;
      return true;
    default:
      return false;
  }
}

}  // namespace updater
