#pragma once
// `Progress` ("ProgressUI"): a bar whose fore image covers the share
// (value - min) / (max - min) of the control. The value is kept as set; the
// drawn share is clamped to 0..1. UI thread only.
#include "ui/controls/label.h"

namespace ui {

class Progress : public Label {
 public:
  const char* GetClass() const override { return "ProgressUI"; }
  // Registers the layout element name of this class.
  static void Register();

  int GetMinValue() const { return min_; }
  void SetMinValue(int v);
  int GetMaxValue() const { return max_; }
  void SetMaxValue(int v);
  int GetValue() const { return value_; }
  void SetValue(int v);
  bool IsHorizontal() const { return horizontal_; }
  void SetHorizontal(bool on);
  // Drawn share in thousandths (0..1000).
  int FilledPermille() const;

  void SetAttribute(std::string_view name, std::string_view value) override;

 protected:
  void PaintStatusImage(Canvas& canvas) override;

 private:
  int min_ = 0;
  int max_ = 100;
  int value_ = 0;
  bool horizontal_ = true;
};

using ProgressUI = Progress;

}  // namespace ui
