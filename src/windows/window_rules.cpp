/*
 * Gives every window the same creation and frame behaviour: a centred popup dialog, a caption-free
 * style, and a layout built from the current skin into a paint manager. It also answers the
 * non-client messages so a frameless dialog drags by its caption band and resizes by its size-box
 * margins. DialogHitTest and HandleDialogFrame read the paint manager's size box, caption
 * rectangle and controls, so they answer from what BuildLayout set up. FitIntoWorkArea and
 * FormatAttributes only compute values from their arguments.
 */
#include "windows/window_rules.h"


#include "ui/core/control.h"
#include "ui/core/dialog_builder.h"
#include "ui/skin/skin_package.h"

namespace windows {

bool CreateDialogOver(ui::WindowWnd& wnd, ui::WindowWnd* parent) {
  // When Create fails, the function returns before centring, so nothing is done to a window that
  // does not exist.
  if (!wnd.Create(parent, "", ui::UIWS_POPUP, ui::UIWS_EX_TOOLWINDOW)) return false;
  wnd.CenterWindow();
  return true;
}

void StripCaption(ui::WindowWnd& wnd) {
  uint32_t style = wnd.GetStyle();
  // Clearing and setting single bits on the current style leaves every other style bit as it was.
  style &= ~(ui::UIWS_CAPTION | ui::UIWS_MAXIMIZEBOX);
  style |= ui::UIWS_CLIPSIBLINGS | ui::UIWS_CLIPCHILDREN;
  wnd.SetStyle(style);
}

void BuildLayout(ui::WindowWnd& wnd, ui::PaintManager& pm, const std::string& layout,
                 ui::INotifyUI* receiver) {
  // The manager is bound to the window before the builder creates controls, because those controls
  // are given &pm.
  pm.Init(&wnd);
  ui::DialogBuilder builder(ui::CurrentSkin()->Loader());
  pm.AttachDialog(builder.Create(layout, nullptr, &pm));
  pm.AddNotifier(receiver);
}

int DialogHitTest(const ui::WindowWnd& wnd, ui::PaintManager& pm, ui::Point screen,
                  std::span<const std::string_view> clientClasses) {
  const ui::Point pt = wnd.ScreenToClient(screen);
  const ui::Rect client = wnd.GetClientRect();
  // A maximised window skips the edge tests, so it cannot be resized from its margins. A zero
  // margin turns its edge off. Example: with size box left 4 and top 4, the point (3,2) is inside
  // both margins and answers UIHT_TOPLEFT.
  if (!wnd.IsZoomed()) {
    const ui::Rect box = pm.GetSizeBox();
    const bool top = box.top > 0 && pt.y < client.top + box.top;
    const bool bottom = box.bottom > 0 && pt.y >= client.bottom - box.bottom;
    const bool left = box.left > 0 && pt.x < client.left + box.left;
    const bool right = box.right > 0 && pt.x >= client.right - box.right;
    if (top) return left ? ui::UIHT_TOPLEFT : right ? ui::UIHT_TOPRIGHT : ui::UIHT_TOP;
    if (bottom) return left ? ui::UIHT_BOTTOMLEFT : right ? ui::UIHT_BOTTOMRIGHT : ui::UIHT_BOTTOM;
    if (left) return ui::UIHT_LEFT;
    if (right) return ui::UIHT_RIGHT;
  }
  // The caption's left and right are insets from the client edges, while its top and bottom are
  // plain client y values. With a client width of 400 and caption {0,0,52,30}, the band is x
  // 0..347, y 0..29.
  const ui::Rect caption = pm.GetCaptionRect();
  if (pt.x >= client.left + caption.left && pt.x < client.right - caption.right &&
      pt.y >= caption.top && pt.y < caption.bottom) {
    ui::Control* c = pm.FindControl(pt);
    // An empty spot in the band has no control, so it answers UIHT_CLIENT rather than dragging.
    if (!c) return ui::UIHT_CLIENT;
    const std::string_view cls = c->GetClass();
    for (std::string_view keep : clientClasses) {
      if (cls == keep) return ui::UIHT_CLIENT;
    }
    return ui::UIHT_CAPTION;
  }
  return ui::UIHT_CLIENT;
}

bool HandleDialogFrame(ui::WindowWnd& wnd, ui::PaintManager& pm, uint32_t msg, ui::MsgParamW w,
                       ui::MsgParamL l, ui::MsgResult& result) {
  switch (msg) {
    case ui::UIMSG_NCHITTEST:
      result = DialogHitTest(wnd, pm, ui::PointFromParam(l));
      return true;
    case ui::UIMSG_NCACTIVATE:
      // A minimised window always answers 0. Otherwise a zero wParam answers 1 and any other value
      // answers 0.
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

// Example: placed {100,500,300,900} in work {0,0,1920,800} is too low, and its height 400 < 800,
// so y becomes 400 and x stays 100.
ui::Point FitIntoWorkArea(const ui::Rect& placed, const ui::Rect& work) {
  ui::Point at{placed.left, placed.top};
  const int w = placed.Width();
  const int h = placed.Height();
  if (placed.bottom > work.bottom) at.y = h < work.Height() ? work.bottom - h : work.top;
  if (placed.right > work.right) at.x = w < work.Width() ? work.right - w : work.left;
  return at;
}

std::string FormatAttributes(std::string_view pattern, std::initializer_list<std::string> values) {
  std::string out;
  auto next = values.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    // A '%' not followed by 's' is copied as it stands, and values left over after the last "%s"
    // are ignored. Example: text="%s" with a"b gives text="ab".
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
      if (next != values.end()) {
        for (char c : *next)
          if (c != '"') out.push_back(c);
        ++next;
      }
      ++i;
    } else {
      out.push_back(pattern[i]);
    }
  }
  return out;
}

}  // namespace windows
