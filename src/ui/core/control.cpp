/*
 * Implements the base control: name and text, flags, size constraints, look, attribute dispatch by
 * name, and default hit testing, events and painting. Rarely set values such as tooltip, user
 * data, images, float position, min/max sizes and border colour live in an extras block that is
 * created on first write; getters return defaults without creating it. Setters that change only
 * appearance call Invalidate to repaint the control's rectangle, those that affect size or
 * placement call NeedParentUpdate to request layout, and both do nothing until the control has a
 * paint manager. Paint draws background colour, background image, fore image, text and border, in
 * that order.
 */
#include "ui/core/control.h"

#include "ui/core/control_factory.h"

#include <algorithm>

#include "ui/core/attributes.h"
#include "ui/core/backend.h"
#include "ui/core/container.h"
#include "ui/core/control_extras.h"
#include "ui/skin/image_draw.h"
#include "ui/core/paint_manager.h"

namespace ui {

const std::string& EmptyText() {
  // The string is allocated once and never freed, so the reference stays valid even during static
  // destruction.
  static const std::string& empty = *new std::string;
  return empty;
}

Control::Control() = default;

Control::~Control() = default;

ControlExtras& Control::Extras() {
  // Only writers call this; readers test extras_ for null and fall back to defaults.
  if (!extras_) extras_ = std::make_unique<ControlExtras>();
  return *extras_;
}

void Control::SetName(std::string_view name) {
  // An unchanged name returns early, so the manager hears only of real renames.
  if (name_ == name) return;
  name_ = name;
  if (manager_) manager_->OnNameChanged();
}

void Control::SetText(std::string_view text) {
  if (text_ == text) return;
  text_ = text;
  Invalidate();
}

const std::string& Control::GetToolTip() const { return ExtraText(extras_.get(), TextSlot::ToolTip); }
void Control::SetToolTip(std::string_view text) { Extras().Set(TextSlot::ToolTip, text); }
const std::string& Control::GetUserData() const {
  return ExtraText(extras_.get(), TextSlot::UserData);
}
void Control::SetUserData(std::string_view data) { Extras().Set(TextSlot::UserData, data); }

void Control::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  NeedParentUpdate();
}

void Control::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Invalidate();
}

bool Control::IsVisibleInTree() const {
  // Walks the parent_ chain to the root; a control outside any tree checks only itself.
  for (const Control* c = this; c; c = c->parent_) {
    if (!c->visible_) return false;
  }
  return true;
}

bool Control::IsEnabledInTree() const {
  for (const Control* c = this; c; c = c->parent_) {
    if (!c->enabled_) return false;
  }
  return true;
}

void Control::SetFocus() {
  if (manager_) manager_->SetFocus(this);
}

void Control::SetFloat(bool on) {
  if (float_ == on) return;
  float_ = on;
  NeedParentUpdate();
}

Rect Control::GetFloatPos() const { return extras_ ? extras_->floatPos : Rect{}; }

void Control::SetFloatPos(const Rect& r) {
  Extras().floatPos = r;
  // Also fixes the size: {10,20,110,50} gives 100x30, while an inverted rect gives 0, which means
  // stretch.
  fixed_ = {std::max(0, r.Width()), std::max(0, r.Height())};
  NeedParentUpdate();
}

void Control::SetFixedWidth(int cx) {
  fixed_.cx = std::max(0, cx);
  NeedParentUpdate();
}
void Control::SetFixedHeight(int cy) {
  fixed_.cy = std::max(0, cy);
  NeedParentUpdate();
}
int Control::GetMinWidth() const { return extras_ ? extras_->minSize.cx : 0; }
// Without extras, min is 0 and max is 9999.
int Control::GetMaxWidth() const { return extras_ ? extras_->maxSize.cx : 9999; }
int Control::GetMinHeight() const { return extras_ ? extras_->minSize.cy : 0; }
int Control::GetMaxHeight() const { return extras_ ? extras_->maxSize.cy : 9999; }
void Control::SetMinWidth(int v) {
  // Negative limits are stored as 0.
  Extras().minSize.cx = std::max(0, v);
  NeedParentUpdate();
}
void Control::SetMaxWidth(int v) {
  Extras().maxSize.cx = std::max(0, v);
  NeedParentUpdate();
}
void Control::SetMinHeight(int v) {
  Extras().minSize.cy = std::max(0, v);
  NeedParentUpdate();
}
void Control::SetMaxHeight(int v) {
  Extras().maxSize.cy = std::max(0, v);
  NeedParentUpdate();
}

void Control::SetPadding(const Rect& r) {
  padding_ = PackedRect::From(r);
  NeedParentUpdate();
}

Size Control::EstimateSize() const {
  Size s = fixed_;
  if (extras_) {
    // Only positive fixed sizes are clamped, so 0 stays stretch; the upper bound is raised to min
    // when max is below it: fixed 50, min 80, max 60 gives 80; fixed 200, max 120 gives 120.
    if (s.cx > 0) s.cx = std::clamp(s.cx, extras_->minSize.cx, std::max(extras_->minSize.cx, extras_->maxSize.cx));
    if (s.cy > 0) s.cy = std::clamp(s.cy, extras_->minSize.cy, std::max(extras_->minSize.cy, extras_->maxSize.cy));
  }
  return s;
}

void Control::SetPos(const Rect& r) {
  pos_ = r;
  // An inverted rectangle collapses to zero size at its left or top edge.
  if (pos_.right < pos_.left) pos_.right = pos_.left;
  if (pos_.bottom < pos_.top) pos_.bottom = pos_.top;
}

void Control::SetBkColor(Color c) {
  bk_color_ = c;
  Invalidate();
}
Color Control::GetBorderColor() const { return extras_ ? extras_->borderColor : 0; }
void Control::SetBorderColor(Color c) {
  Extras().borderColor = c;
  Invalidate();
}
void Control::SetBorderSize(int px) {
  // Stored in a byte: 300 becomes 255 and negative values 0.
  border_size_ = static_cast<uint8_t>(std::clamp(px, 0, 255));
  Invalidate();
}
const std::string& Control::GetBkImage() const { return ExtraText(extras_.get(), TextSlot::BkImage); }
void Control::SetBkImage(std::string_view image) {
  Extras().Set(TextSlot::BkImage, image);
  Invalidate();
}
const std::string& Control::GetForeImage() const {
  return ExtraText(extras_.get(), TextSlot::ForeImage);
}
void Control::SetForeImage(std::string_view image) {
  Extras().Set(TextSlot::ForeImage, image);
  Invalidate();
}

void Control::SetAttribute(std::string_view name, std::string_view value) {
  // Names are matched exactly and tested in this order; the first match handles the pair.
  if (name == "name") {
    SetName(value);
  } else if (name == "text") {
    SetText(value);
  } else if (name == "tooltip") {
    SetToolTip(value);
  } else if (name == "userdata") {
    SetUserData(value);
  } else if (name == "visible") {
    SetVisible(ParseBool(value));
  } else if (name == "enabled") {
    SetEnabled(ParseBool(value));
  } else if (name == "mouse") {
    SetMouseEnabled(ParseBool(value));
  } else if (name == "keyboard") {
    SetKeyboardEnabled(ParseBool(value));
  } else if (name == "float") {
    SetFloat(ParseBool(value));
  } else if (name == "pos") {
    SetFloatPos(ParseRect(value));
  } else if (name == "width") {
    SetFixedWidth(ParseInt(value));
  } else if (name == "height") {
    SetFixedHeight(ParseInt(value));
  } else if (name == "minwidth") {
    SetMinWidth(ParseInt(value));
  } else if (name == "maxwidth") {
    SetMaxWidth(ParseInt(value));
  } else if (name == "minheight") {
    SetMinHeight(ParseInt(value));
  } else if (name == "maxheight") {
    SetMaxHeight(ParseInt(value));
  } else if (name == "padding") {
    SetPadding(ParseRect(value));
  } else if (name == "bkcolor") {
    SetBkColor(ParseColor(value));
  } else if (name == "bordercolor") {
    SetBorderColor(ParseColor(value));
  } else if (name == "bordersize") {
    SetBorderSize(ParseInt(value));
  } else if (name == "bkimage") {
    SetBkImage(value);
  } else if (name == "foreimage") {
    SetForeImage(value);
  }
  // Anything else is a look this library does not draw; ignored.
}

void Control::ApplyAttributeList(std::string_view list) {
  AttributePairs pairs;
  // Pairs are applied in parse order, which is why a repeated key ends with its last value.
  ParseAttributeList(list, pairs);
  for (const auto& [name, value] : pairs) SetAttribute(name, value);
}

// A leaf matches only itself.
Control* Control::FindByName(std::string_view name) { return name_ == name ? this : nullptr; }

Control* Control::FindAt(Point p) {
  // Hidden, mouse-disabled controls and points outside pos_ give no hit.
  if (!visible_ || !mouse_ || !pos_.Contains(p)) return nullptr;
  return this;
}

void Control::Invalidate() {
  if (manager_) manager_->Invalidate(pos_);
}

void Control::NeedUpdate() {
  if (manager_) manager_->NeedUpdate();
}

void Control::NeedParentUpdate() {
  // Both requests reach the same manager call, a full update.
  if (manager_) manager_->NeedUpdate();
}

bool Control::DoEvent(UIEvent& event) {
  if (event.type == EventType::Timer) {
    // Timers become a "timer" notification carrying the timer id; the event counts as handled even
    // with no manager.
    if (manager_) manager_->SendNotify(this, "timer", event.key, 0);
    return true;
  }
  return false;
}

void Control::Paint(Canvas& canvas, const Rect& clip) {
  // The paint steps below draw over the whole pos_, not just the clip; this test only skips
  // controls the clip misses.
  if (!visible_ || pos_.Intersect(clip).IsEmpty()) return;
  PaintBkColor(canvas);
  PaintBkImage(canvas);
  PaintStatusImage(canvas);
  PaintText(canvas);
  PaintBorder(canvas);
}

void Control::PaintBkColor(Canvas& canvas) {
  // Colour 0 means no background.
  if (bk_color_ != 0) canvas.FillRect(pos_, bk_color_);
}

void Control::PaintBkImage(Canvas& canvas) {
  const std::string& image = GetBkImage();
  if (!image.empty()) DrawImageAttr(canvas, pos_, image);
}

void Control::PaintStatusImage(Canvas& canvas) {
  const std::string& image = GetForeImage();
  if (!image.empty()) DrawImageAttr(canvas, pos_, image);
}

// The base control draws no text; subclasses override this step.
void Control::PaintText(Canvas&) {}

void Control::PaintBorder(Canvas& canvas) {
  // A border needs both a nonzero size and a nonzero colour.
  if (border_size_ > 0 && GetBorderColor() != 0) {
    canvas.DrawRectOutline(pos_, border_size_, GetBorderColor());
  }
}

void Control::SetManager(PaintManager* manager, Container* parent) {
  // Only this control is rebound here; children are not visited.
  manager_ = manager;
  parent_ = parent;
}

void Control::Register() {
  RegisterControl("Control", []() -> Control* { return new Control(); });
}

}  // namespace ui
