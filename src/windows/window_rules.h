#pragma once
// What every window of the program shares: building its layout on creation,
// and for the dialogs the frameless look (no caption, no non-client area),
// the hit test that lets the caption band drag the window and the size-box
// margins resize it, and the activation answer. Also the placement rule of
// the drop-down windows. UI thread of the window.
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "ui/core/messages.h"
#include "ui/core/notify.h"
#include "ui/core/paint_manager.h"
#include "ui/core/types.h"
#include "ui/core/window_wnd.h"

namespace windows {

// Creates `wnd` as a dialog over `parent` (popup, tool window, no title,
// default position and size) and centres it. False when no window was made.
bool CreateDialogOver(ui::WindowWnd& wnd, ui::WindowWnd* parent);

// Dialog creation: drops caption and maximise box, clips children and siblings.
void StripCaption(ui::WindowWnd& wnd);

// Initialises `pm` with the window, builds `layout` from the current skin,
// attaches the tree (an empty window when the skin lacks the layout) and
// registers `receiver` for notifications.
void BuildLayout(ui::WindowWnd& wnd, ui::PaintManager& pm, const std::string& layout,
                 ui::INotifyUI* receiver);

// Control classes that stay "client" inside the caption band: they take
// clicks, text selection or the caret instead of dragging the window.
inline constexpr std::string_view kCaptionClientClasses[] = {"ButtonUI", "OptionUI", "EditUI",
                                                             "TextUI"};

// Answer to UIMSG_NCHITTEST for a point in screen coordinates; a control of
// one of `clientClasses` under the point answers UIHT_CLIENT even in the
// caption band.
int DialogHitTest(const ui::WindowWnd& wnd, ui::PaintManager& pm, ui::Point screen,
                  std::span<const std::string_view> clientClasses = kCaptionClientClasses);

// The non-client messages of a dialog (hit test, activation, frame size and
// paint). True when `msg` was one of them, with the answer in `result`.
bool HandleDialogFrame(ui::WindowWnd& wnd, ui::PaintManager& pm, uint32_t msg, ui::MsgParamW w,
                       ui::MsgParamL l, ui::MsgResult& result);

// Where a drop-down window placed at `placed` ends up in `work`: moved up
// when its bottom is below the work area, left when its right edge is past
// it; a window at least as tall (wide) as the work area goes to its top
// (left). Top and left edges are not corrected.
ui::Point FitIntoWorkArea(const ui::Rect& placed, const ui::Rect& work);

// An attribute text with each "%s" replaced by the next of `values` (a
// missing value gives an empty text). Double quotes inside a value are
// dropped so it cannot end its attribute early and add others.
std::string FormatAttributes(std::string_view pattern, std::initializer_list<std::string> values);

}  // namespace windows
