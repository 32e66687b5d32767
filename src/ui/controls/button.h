#pragma once
// `Button` ("ButtonUI") sends "click"; `Option` ("OptionUI") is a check box,
// or a radio button when it has a group. UI thread only.
//
// Order on a click of an option: "click" first (the handler still sees the
// old state), then the option changes its state, which sends "selectchanged".
// Selecting an option of a group unselects the other options of that group
// in the same window, quietly: only the chosen option sends "selectchanged".
#include "ui/controls/label.h"

namespace ui {

class Button : public Label {
 public:
  // A button's caption sits in its middle unless the layout says otherwise.
  Button() { align_ = ALIGN_CENTER | ALIGN_VCENTER | ALIGN_SINGLELINE; }
  const char* GetClass() const override { return "ButtonUI"; }
  // Registers the layout element name of this class.
  static void Register();
  CursorShape GetCursor() const override;
  bool IsFocusable() const override { return true; }

  Color GetHotTextColor() const;
  void SetHotTextColor(Color c);
  Color GetPushedTextColor() const;
  void SetPushedTextColor(Color c);
  const std::string& GetNormalImage() const;
  void SetNormalImage(std::string_view image);
  const std::string& GetHotImage() const;
  void SetHotImage(std::string_view image);
  const std::string& GetPushedImage() const;
  void SetPushedImage(std::string_view image);
  const std::string& GetDisabledImage() const;
  void SetDisabledImage(std::string_view image);

  bool IsHot() const { return hot_; }
  bool IsPushed() const { return pushed_; }

  // What a click does: sends "click". Options toggle afterwards.
  virtual bool Activate();

  void SetAttribute(std::string_view name, std::string_view value) override;
  bool DoEvent(UIEvent& event) override;

 protected:
  void PaintStatusImage(Canvas& canvas) override;
  Color CurrentTextColor() const override;

  bool hot_ = false;
  bool pushed_ = false;
};

class Option : public Button {
 public:
  ~Option() override;
  const char* GetClass() const override { return "OptionUI"; }
  // Registers the layout element names of this class.
  static void Register();

  bool IsSelected() const { return selected_; }
  // Changes the state; sends "selectchanged" when it changed and notify is set.
  void Selected(bool selected, bool notify = true);
  const std::string& GetGroup() const { return group_; }
  void SetGroup(std::string_view group);
  bool IsInGroup(std::string_view group) const override { return group_ == group; }
  Color GetSelectedTextColor() const;
  void SetSelectedTextColor(Color c);
  const std::string& GetSelectedImage() const;
  void SetSelectedImage(std::string_view image);

  bool Activate() override;
  void SetAttribute(std::string_view name, std::string_view value) override;
  void SetManager(PaintManager* manager, Container* parent) override;

 protected:
  void PaintStatusImage(Canvas& canvas) override;
  Color CurrentTextColor() const override;

 private:
  std::string group_;
  bool selected_ = false;
};

using ButtonUI = Button;
using OptionUI = Option;

}  // namespace ui
