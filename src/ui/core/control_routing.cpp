// The routing hooks' defaults: a plain control has no children, takes no
// text and shows the arrow.
#include "ui/core/backend_window_host.h"
#include "ui/core/control.h"

namespace ui {

int Control::GetChildCount() const { return 0; }

Control* Control::GetChildAt(int) const { return nullptr; }

bool Control::TakesChildren() const { return false; }

bool Control::AddChild(Control*) { return false; }

bool Control::WantsTextInput() const { return false; }

Rect Control::GetCaretRect() const { return pos_; }

CursorShape Control::GetCursor() const { return CursorShape::Arrow; }

bool Control::IsInGroup(std::string_view) const { return false; }

ListContainerElement* Control::AsListElement() { return nullptr; }

}  // namespace ui
