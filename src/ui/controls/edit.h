#pragma once
// `Edit` ("EditUI"): one line of text the user types into. Typing, Backspace
// and Delete send "textchanged"; Return sends "return". SetText from code
// sends nothing. UI thread only.
#include "ui/controls/label.h"

namespace ui {

class Edit : public Label {
 public:
  Edit();
  const char* GetClass() const override { return "EditUI"; }
  bool IsFocusable() const override { return true; }

  void SetText(std::string_view text) override;
  bool IsReadOnly() const { return read_only_; }
  void SetReadOnly(bool on) { read_only_ = on; }
  bool IsPasswordMode() const { return password_; }
  void SetPasswordMode(bool on);
  // Limit in characters (code points); 0 means none.
  int GetMaxChar() const { return max_char_; }
  void SetMaxChar(int n) { max_char_ = n < 0 ? 0 : n; }
  // Selection and caret in characters; end -1 means "to the end". The caret
  // sits at the selection's end.
  void SetSel(int start, int end);
  void SetSelAll() { SetSel(0, -1); }
  int GetSelStart() const { return sel_start_; }
  int GetSelEnd() const { return sel_end_; }
  // What is drawn: the text, or one bullet per character in password mode.
  std::string GetDisplayText() const;

  void SetAttribute(std::string_view name, std::string_view value) override;
  bool DoEvent(UIEvent& event) override;

 protected:
  void PaintText(Canvas& canvas) override;

 private:
  int Length() const;
  void ReplaceSelection(std::string_view utf8);
  void Changed();

  int sel_start_ = 0;
  int sel_end_ = 0;
  int max_char_ = 255;
  bool read_only_ = false;
  bool password_ = false;
};

}  // namespace ui
