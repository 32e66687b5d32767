#pragma once
// Text controls: `Label` (one line, "LabelUI") and `Text` (wrapping, "TextUI").
// UI thread only.
#include "ui/core/control.h"

namespace ui {

class Label : public Control {
 public:
  const char* GetClass() const override { return "LabelUI"; }
  // Registers the layout element name of this class.
  static void Register();

  uint32_t GetTextStyle() const { return align_; }
  void SetTextStyle(uint32_t align);
  int GetFont() const { return font_; }
  void SetFont(int index);
  Rect GetTextPadding() const { return text_padding_.ToRect(); }
  void SetTextPadding(const Rect& r);
  Color GetTextColor() const { return text_color_; }
  void SetTextColor(Color c);
  Color GetDisabledTextColor() const;
  void SetDisabledTextColor(Color c);

  void SetAttribute(std::string_view name, std::string_view value) override;

 protected:
  void PaintText(Canvas& canvas) override;
  // Colour the text is drawn in right now (state-dependent in subclasses).
  virtual Color CurrentTextColor() const;

  Color text_color_ = 0;
  PackedRect text_padding_;
  int16_t font_ = -1;
  uint16_t align_ = ALIGN_LEFT | ALIGN_VCENTER | ALIGN_SINGLELINE;
};

class Text : public Label {
 public:
  Text();
  const char* GetClass() const override { return "TextUI"; }
  // Registers the layout element name of this class.
  static void Register();
};

using LabelUI = Label;
using TextUI = Text;

}  // namespace ui
