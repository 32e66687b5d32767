/*
 * Holds a Label's text look (alignment flags, font index, padding, colour, disabled colour), where
 * each setter repaints, and draws the text with one DrawString call. SetAttribute maps layout
 * attributes onto those setters and passes unknown names to Control. The disabled colour is read
 * through ExtrasIfAny, so a label without extras reports 0. CurrentTextColor is virtual, so
 * subclasses choose the colour that PaintText draws in.
 */
#include "ui/controls/label.h"

#include "ui/core/control_factory.h"

#include "ui/core/attributes.h"
#include "ui/core/backend.h"
#include "ui/core/control_extras.h"
#include "ui/core/paint_manager.h"

namespace ui {

void Label::SetTextStyle(uint32_t align) {
  align_ = static_cast<uint16_t>(align);
  Invalidate();
}

void Label::SetFont(int index) {
  // font_ is an int16_t, so the index is clamped to -1..32767: 40000 is stored as 32767 and -5 as
  // -1.
  font_ = static_cast<int16_t>(index < -1 ? -1 : (index > 32767 ? 32767 : index));
  Invalidate();
}

void Label::SetTextPadding(const Rect& r) {
  text_padding_ = PackedRect::From(r);
  Invalidate();
}

void Label::SetTextColor(Color c) {
  text_color_ = c;
  Invalidate();
}

Color Label::GetDisabledTextColor() const {
  return ExtrasIfAny() ? ExtrasIfAny()->disabledText : 0;
}

void Label::SetDisabledTextColor(Color c) {
  Extras().disabledText = c;
  Invalidate();
}

void Label::SetAttribute(std::string_view name, std::string_view value) {
  if (name == "align") {
    SetTextStyle(ParseAlign(value, align_));
  } else if (name == "valign") {
    // In valign, "center" is read as "vcenter", so it sets the vertical flag and not the
    // horizontal one.
    SetTextStyle(ParseAlign(value == "center" ? "vcenter" : value, align_));
  } else if (name == "font") {
    SetFont(ParseInt(value));
  } else if (name == "textpadding") {
    SetTextPadding(ParseRect(value));
  } else if (name == "textcolor") {
    SetTextColor(ParseColor(value));
  } else if (name == "disabledtextcolor") {
    SetDisabledTextColor(ParseColor(value));
  } else if (name == "multiline") {
    // multiline true clears the single-line flag; false sets it. Other flags stay.
    SetTextStyle(ParseBool(value) ? (align_ & ~ALIGN_SINGLELINE) : (align_ | ALIGN_SINGLELINE));
  } else {
    Control::SetAttribute(name, value);
  }
}

Color Label::CurrentTextColor() const {
  // 0 means unset: the disabled colour is used only when one is set and the label or one of its
  // parents is disabled.
  if (!IsEnabledInTree() && GetDisabledTextColor() != 0) return GetDisabledTextColor();
  // With no text colour set, a fixed opaque default is used.
  return text_color_ != 0 ? text_color_ : 0xFF000000u;
}

void Label::PaintText(Canvas& canvas) {
  const std::string& text = GetText();
  if (text.empty()) return;
  // Used when there is no manager to supply fonts; it is created once and never freed.
  static const FontSpec& kDefault = *new FontSpec;
  const FontSpec& font = manager_ ? manager_->GetFont(font_) : kDefault;
  canvas.DrawString(pos_.Deflate(GetTextPadding()), text, font, CurrentTextColor(), align_);
}

Text::Text() { align_ = ALIGN_LEFT | ALIGN_TOP; }

void Label::Register() {
  RegisterControl("Label", []() -> Control* { return new Label(); });
}

void Text::Register() {
  RegisterControl("Text", []() -> Control* { return new Text(); });
}

}  // namespace ui
