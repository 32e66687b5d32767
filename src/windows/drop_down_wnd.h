#pragma once
// CDropDownWnd: what the drop-down windows (the main menu and the choosers)
// share: created hidden over the window of the control that opened them,
// shown at a screen point kept inside the work area, clipped to rounded
// corners. UI thread.
#include <string>

#include "ui/core/control.h"
#include "ui/core/notify.h"
#include "ui/core/paint_manager.h"
#include "ui/core/window_wnd.h"
#include "windows/ui_base.h"

class CDropDownWnd : public CUIBase, public ui::WindowWnd, public ui::INotifyUI {
 public:
  // Remembers `owner` and, when given, creates the window (popup, tool
  // window, no title, default place) owned by the owner control's window,
  // hidden. Without an owner nothing is created.
  void AttachToOwner(ui::Control* owner);

  // Places the window's top-left corner at the screen point moved by
  // PlacementOffset, corrects it into the work area of the monitor under
  // that place (bottom and right edges only), moves it there without
  // resizing or activating, then shows it with the focus.
  void ShowAt(int x, int y);

  ui::Control* ownerControl = nullptr;
  ui::WindowKind GetWindowKind(uint32_t, uint32_t, bool) const override {
    return ui::WindowKind::DropDown;
  }

 protected:
  // Offset from the requested point for a window of size w x h.
  virtual ui::Point PlacementOffset(int w, int h) const {
    (void)w;
    (void)h;
    return {};
  }
  // On UIMSG_SIZE: clip to the paint manager's round corners (unless
  // minimised or the corners are 0 x 0).
  void ApplyRoundCorners();

  // The messages every drop-down answers alike: creation (builds `layout`,
  // rounds the corners 3 x 3), size (corners again), focus loss to another
  // window (hides), the wheel (swallowed) and Escape (closes with 1). True
  // when `msg` was answered, with the answer in `result`.
  bool HandleDropDownMessage(const std::string& layout, uint32_t msg, ui::MsgParamW w,
                             ui::MsgParamL l, ui::MsgResult& result);
  // Hides the window and closes it: each click of the opening button makes
  // a new drop-down, so a hidden one is never shown again. The close is
  // posted, so the message being handled finishes first.
  void HideAndClose();
  // Posts the notification `type` to the owner control's paint manager,
  // with the owner control as sender (nothing without an owner).
  void PostToOwner(const std::string& type);

  ui::PaintManager m_pm;
};
