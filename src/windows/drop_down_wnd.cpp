/*
 * Gives drop-down windows their shared behaviour: AttachToOwner creates the hidden popup, ShowAt
 * places and shows it, and HandleDropDownMessage answers the common messages. A subclass handles
 * whatever that leaves unanswered. ApplyRoundCorners runs on creation and on every size change, so
 * the clipping follows the window's size.
 */
#include "windows/drop_down_wnd.h"

#include "ui/core/backend.h"
#include "windows/window_rules.h"

void CDropDownWnd::AttachToOwner(ui::Control* owner) {
  ownerControl = owner;
  if (!owner) return;
  ui::PaintManager* pm = owner->GetManager();
  ui::WindowWnd* ownerWindow = pm ? pm->GetWindow() : nullptr;
  if (!Create(ownerWindow, "", ui::UIWS_POPUP, ui::UIWS_EX_TOOLWINDOW)) return;
  ShowWindowCmd(ui::UISW_HIDE);
}

void CDropDownWnd::ShowAt(int x, int y) {
  if (!IsWindow()) return;
  const ui::Rect now = GetWindowRect();
  const int w = now.Width();
  const int h = now.Height();
  // With the default zero offset, a 120 x 80 window asked for at (500, 300) is first placed at
  // 500,300 to 620,380, before the work-area fit.
  const ui::Point offset = PlacementOffset(w, h);
  const ui::Rect placed{x + offset.x, y + offset.y, x + offset.x + w, y + offset.y + h};
  // The monitor under the new place, not the one the hidden window sat on,
  // so a menu opened on a second screen is kept on that screen.
  const ui::Point at = windows::FitIntoWorkArea(placed, ui::GetBackend().WorkAreaFor(placed));
  MoveWindow(at.x, at.y);
  ShowWindow(true, true);
}

void CDropDownWnd::ApplyRoundCorners() {
  if (!IsWindow() || IsIconic()) return;
  const ui::Size corner = m_pm.GetRoundCorner();
  if (corner.cx == 0 && corner.cy == 0) return;
  GetHost()->SetRoundRegion(corner);
}

bool CDropDownWnd::HandleDropDownMessage(const std::string& layout, uint32_t msg, ui::MsgParamW w,
                                         ui::MsgParamL, ui::MsgResult& result) {
  result = 0;
  switch (msg) {
    case ui::UIMSG_CREATE:
      windows::BuildLayout(*this, m_pm, layout, this);
      m_pm.SetRoundCorner(3, 3);
      // The layout may have sized the window before the corners were known.
      ApplyRoundCorners();
      return true;
    case ui::UIMSG_SIZE:
      ApplyRoundCorners();
      return false;
    case ui::UIMSG_KILLFOCUS:
      // The parameter names the window that takes the focus; focus that moves to this window
      // itself leaves it open.
      if (reinterpret_cast<ui::WindowWnd*>(w) != this) HideAndClose();
      return false;
    // Reported as answered, so the default handler never sees the wheel.
    case ui::UIMSG_MOUSEWHEEL:
      return true;
    case ui::UIMSG_KEYDOWN:
      if (w != ui::UIVK_ESCAPE) return false;
      Close(1);
      return true;
    default:
      return false;
  }
}

void CDropDownWnd::HideAndClose() {
  // A window that is already hidden was already closed once; this check keeps a second focus loss
  // from closing it again.
  if (!IsVisible()) return;
  ShowWindow(false, false);
  Close(1);
}

void CDropDownWnd::PostToOwner(const std::string& type) {
  if (!ownerControl || !ownerControl->GetManager()) return;
  ownerControl->GetManager()->SendNotify(ownerControl, type, 0, 0, true);
}
