#pragma once
// What the update program's frameless windows share: building a layout
// from the skin on creation, and the frame answers (the caption band drags
// the window, buttons in it stay clickable). Window thread.
#include <string>

#include "ui/core/messages.h"
#include "ui/core/notify.h"
#include "ui/core/paint_manager.h"
#include "ui/core/window_wnd.h"

namespace updater {

// Drops the caption style, initialises `pm`, builds `layout` (an empty
// window when the skin lacks it) and registers `receiver`.
void BuildFrame(ui::WindowWnd& wnd, ui::PaintManager& pm, const std::string& layout,
                ui::INotifyUI* receiver);

// Hit test, activation and frame size answers. True when `msg` was one of
// them, with the answer in `result`.
bool HandleFrameMessage(ui::WindowWnd& wnd, ui::PaintManager& pm, uint32_t msg, ui::MsgParamW w,
                        ui::MsgParamL l,
                        ui::MsgResult& result);

}  // namespace updater
