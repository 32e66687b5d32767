/*
 * Stores a bar's minimum, maximum, value and direction, repainting after each setter, and paints
 * the fore image over only the filled part of the control. FilledPermille turns the stored numbers
 * into thousandths, and PaintStatusImage uses them to cut the filled rectangle from the left edge
 * or up from the bottom. Unknown attributes fall through to Label.
 */
#include "ui/controls/progress.h"

#include "ui/core/control_factory.h"

#include <algorithm>
#include <cstdint>

#include "ui/core/attributes.h"
#include "ui/core/backend.h"
#include "ui/skin/image_draw.h"

namespace ui {

void Progress::SetMinValue(int v) {
  min_ = v;
  Invalidate();
}
void Progress::SetMaxValue(int v) {
  max_ = v;
  Invalidate();
}
void Progress::SetValue(int v) {
  value_ = v;
  Invalidate();
}
void Progress::SetHorizontal(bool on) {
  horizontal_ = on;
  Invalidate();
}

int Progress::FilledPermille() const {
  // A range whose max is not above min is all or nothing: the bar is full once value reaches max.
  if (max_ <= min_) return value_ >= max_ ? 1000 : 0;
  // The 64-bit math keeps value - min and the product by 1000 from overflowing; min 0, max 200,
  // value 50 gives 50000 / 200 = 250, and a value below min clamps to 0.
  const int64_t num = static_cast<int64_t>(value_) - min_;
  const int64_t den = static_cast<int64_t>(max_) - min_;
  return static_cast<int>(std::clamp<int64_t>(num * 1000 / den, 0, 1000));
}

void Progress::SetAttribute(std::string_view name, std::string_view value) {
  if (name == "min") {
    SetMinValue(ParseInt(value));
  } else if (name == "max") {
    SetMaxValue(ParseInt(value));
  } else if (name == "value") {
    SetValue(ParseInt(value));
  } else if (name == "hor") {
    SetHorizontal(ParseBool(value));
  } else {
    Label::SetAttribute(name, value);
  }
}

void Progress::PaintStatusImage(Canvas& canvas) {
  const std::string& fore = GetForeImage();
  if (fore.empty()) return;
  const int share = FilledPermille();
  Rect r = pos_;
  if (horizontal_) {
    r.right = r.left + r.Width() * share / 1000;
  } else {
    r.top = r.bottom - r.Height() * share / 1000;
  }
  if (!r.IsEmpty()) DrawImageAttr(canvas, pos_, fore, &r);
}

void Progress::Register() {
  RegisterControl("Progress", []() -> Control* { return new Progress(); });
}

}  // namespace ui
