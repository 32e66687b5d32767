/*
 * Buttons track hover and press from mouse events, and raise a "click" notification when released
 * over themselves or on Space or Return. Option adds a selected state on top of that. Per-state
 * images and text colours live in the control's extras, so plain buttons keep none, and the
 * getters answer 0 or empty text when the extras are absent. An Option without a group toggles
 * like a check box; with a group, selecting one turns the others off quietly. Register maps the
 * layout names to factories, and "CheckBox" also builds an Option.
 */
#include "ui/controls/button.h"

#include "ui/core/control_factory.h"

#include "ui/core/attributes.h"
#include "ui/core/backend.h"
#include "ui/core/control_extras.h"
#include "ui/skin/image_draw.h"
#include "ui/core/messages.h"
#include "ui/core/paint_manager.h"

namespace ui {

// 0 doubles as not set: with no extras or a zero colour, CurrentTextColor falls back to the
// label's colour.
Color Button::GetHotTextColor() const { return ExtrasIfAny() ? ExtrasIfAny()->hotText : 0; }
// Setters create the extras on first use.
void Button::SetHotTextColor(Color c) { Extras().hotText = c; }
Color Button::GetPushedTextColor() const { return ExtrasIfAny() ? ExtrasIfAny()->pushedText : 0; }
void Button::SetPushedTextColor(Color c) { Extras().pushedText = c; }

const std::string& Button::GetNormalImage() const {
  return ExtraText(ExtrasIfAny(), TextSlot::NormalImage);
}
void Button::SetNormalImage(std::string_view image) { Extras().Set(TextSlot::NormalImage, image); }
const std::string& Button::GetHotImage() const { return ExtraText(ExtrasIfAny(), TextSlot::HotImage); }
void Button::SetHotImage(std::string_view image) { Extras().Set(TextSlot::HotImage, image); }
const std::string& Button::GetPushedImage() const {
  return ExtraText(ExtrasIfAny(), TextSlot::PushedImage);
}
void Button::SetPushedImage(std::string_view image) { Extras().Set(TextSlot::PushedImage, image); }
const std::string& Button::GetDisabledImage() const {
  return ExtraText(ExtrasIfAny(), TextSlot::DisabledImage);
}
void Button::SetDisabledImage(std::string_view image) {
  Extras().Set(TextSlot::DisabledImage, image);
}

// A disabled or hidden button returns false and sends nothing. The notification needs an attached
// manager, but true is returned either way.
bool Button::Activate() {
  if (!IsEnabledInTree() || !IsVisibleInTree()) return false;
  if (manager_) manager_->SendNotify(this, "click");
  return true;
}

void Button::SetAttribute(std::string_view name, std::string_view value) {
  if (name == "hottextcolor") {
    SetHotTextColor(ParseColor(value));
  } else if (name == "pushedtextcolor") {
    SetPushedTextColor(ParseColor(value));
  } else if (name == "normalimage") {
    SetNormalImage(value);
  } else if (name == "hotimage") {
    SetHotImage(value);
  } else if (name == "pushedimage") {
    SetPushedImage(value);
  } else if (name == "disabledimage") {
    SetDisabledImage(value);
  } else {
    Label::SetAttribute(name, value);
  }
}

bool Button::DoEvent(UIEvent& event) {
  const bool enabled = IsEnabledInTree();
  switch (event.type) {
    case EventType::MouseEnter:
      // A disabled button never turns hot.
      hot_ = enabled;
      Invalidate();
      return true;
    case EventType::MouseLeave:
      hot_ = false;
      Invalidate();
      return true;
    case EventType::ButtonDown:
    case EventType::DoubleClick:
      // A disabled button still takes the press, so it does not reach the row behind it.
      pushed_ = enabled;
      Invalidate();
      return true;
    case EventType::ButtonUp: {
      const bool was = pushed_;
      pushed_ = false;
      Invalidate();
      // A click needs both the press and the release on this button: press, drag outside and
      // release there gives no Activate, and pushed_ is cleared either way.
      if (was && enabled && pos_.Contains(event.mouse)) Activate();
      return true;
    }
    case EventType::KeyDown:
      // Other keys return false and are left unhandled by the button.
      if (enabled && (event.key == UIVK_SPACE || event.key == UIVK_RETURN)) {
        Activate();
        return true;
      }
      return false;
    default:
      return Label::DoEvent(event);
  }
}

void Button::PaintStatusImage(Canvas& canvas) {
  // Without extras there are no images to draw.
  if (!ExtrasIfAny()) return;
  const std::string* img = &GetNormalImage();
  // Priority is disabled, then pushed, then hot, then normal, each only when its image is set. For
  // example, when pushed with no pushed image but hot with a hot image, the hot image is drawn.
  if (!IsEnabledInTree() && !GetDisabledImage().empty()) {
    img = &GetDisabledImage();
  } else if (pushed_ && !GetPushedImage().empty()) {
    img = &GetPushedImage();
  } else if (hot_ && !GetHotImage().empty()) {
    img = &GetHotImage();
  }
  if (!img->empty()) DrawImageAttr(canvas, pos_, *img);
  // The fore image is drawn over whichever state image was chosen.
  if (!GetForeImage().empty()) DrawImageAttr(canvas, pos_, GetForeImage());
}

Color Button::CurrentTextColor() const {
  if (IsEnabledInTree()) {
    // State colours apply only while enabled, and pushed wins over hot.
    if (pushed_ && GetPushedTextColor() != 0) return GetPushedTextColor();
    if (hot_ && GetHotTextColor() != 0) return GetHotTextColor();
  }
  return Label::CurrentTextColor();
}

Option::~Option() = default;

void Option::Selected(bool selected, bool notify) {
  // An unchanged state returns at once, which also ends the recursion when group members are
  // switched off.
  if (selected_ == selected) return;
  selected_ = selected;
  Invalidate();
  // Radio behaviour: the others of the group go off quietly, so a
  // "selectchanged" handler only hears about the option that was chosen.
  if (selected_ && !group_.empty() && manager_) {
    // Each control the manager lists for the group is treated as an Option and turned off with no
    // notification.
    for (Control* c : manager_->GetOptionGroup(group_)) {
      if (c != this) static_cast<Option*>(c)->Selected(false, false);
    }
  }
  if (notify && manager_) manager_->SendNotify(this, "selectchanged");
}

void Option::SetGroup(std::string_view group) { group_ = group; }

Color Option::GetSelectedTextColor() const {
  return ExtrasIfAny() ? ExtrasIfAny()->selectedText : 0;
}
void Option::SetSelectedTextColor(Color c) { Extras().selectedText = c; }
const std::string& Option::GetSelectedImage() const {
  return ExtraText(ExtrasIfAny(), TextSlot::SelectedImage);
}
void Option::SetSelectedImage(std::string_view image) {
  Extras().Set(TextSlot::SelectedImage, image);
}

bool Option::Activate() {
  if (!Button::Activate()) return false;
  // The "click" handler may have changed the state itself; act on the state now.
  if (!group_.empty()) {
    // In a group a click only ever selects, so clicking the selected option leaves it on; without
    // a group it toggles.
    Selected(true);
  } else {
    Selected(!selected_);
  }
  return true;
}

void Option::SetAttribute(std::string_view name, std::string_view value) {
  if (name == "group") {
    SetGroup(value);
  } else if (name == "selected") {
    // Set from the layout with notify false, so loading raises no "selectchanged".
    Selected(ParseBool(value), false);
  } else if (name == "selectedtextcolor") {
    SetSelectedTextColor(ParseColor(value));
  } else if (name == "selectedimage") {
    SetSelectedImage(value);
  } else {
    Button::SetAttribute(name, value);
  }
}

void Option::SetManager(PaintManager* manager, Container* parent) {
  Button::SetManager(manager, parent);
}

void Option::PaintStatusImage(Canvas& canvas) {
  // The selected image replaces every other state image, and the fore image is still drawn on top.
  if (selected_ && !GetSelectedImage().empty()) {
    DrawImageAttr(canvas, pos_, GetSelectedImage());
    if (!GetForeImage().empty()) DrawImageAttr(canvas, pos_, GetForeImage());
    return;
  }
  Button::PaintStatusImage(canvas);
}

Color Option::CurrentTextColor() const {
  // The selected colour is checked before hot and pushed, whether or not the option is enabled.
  if (selected_ && GetSelectedTextColor() != 0) return GetSelectedTextColor();
  return Button::CurrentTextColor();
}

void Button::Register() {
  RegisterControl("Button", []() -> Control* { return new Button(); });
}

void Option::Register() {
  RegisterControl("Option", []() -> Control* { return new Option(); });
  // A check box is an Option with no group, so it toggles.
  RegisterControl("CheckBox", []() -> Control* { return new Option(); });
}

CursorShape Button::GetCursor() const {
  // Hand cursor only while the button is enabled in its tree.
  return IsEnabledInTree() ? CursorShape::Hand : CursorShape::Arrow;
}

}  // namespace ui
