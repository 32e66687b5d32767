#pragma once
// `Edit` ("EditUI"): one line of text the user types into. Typing, Backspace
// and Delete send "textchanged"; Return sends "return". SetText from code
// sends nothing. UI thread only.
//
// Caret and selection: the caret blinks while the edit has the focus; the
// mouse places it and drags a selection, Shift with the arrows, Home and End
// extends one; Ctrl+A selects all. Ctrl+C, Ctrl+X and Ctrl+V go through the
// back end's clipboard (never from a password field). Pre-edit text of an
// input method is drawn underlined at the caret until it is committed.
// Attributes besides Label's: readonly, password, maxchar, selbkcolor,
// seltextcolor.
#include <vector>

#include "ui/controls/label.h"

namespace ui {

struct FontSpec;

class Edit : public Label {
 public:
  Edit();
  const char* GetClass() const override { return "EditUI"; }
  // Registers the layout element name of this class.
  static void Register();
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
  // Input method text not yet committed (drawn at the caret).
  const std::string& GetCompositionText() const { return preedit_; }
  Color GetSelBkColor() const { return sel_bk_color_; }
  void SetSelBkColor(Color c);
  Color GetSelTextColor() const { return sel_text_color_; }
  void SetSelTextColor(Color c);
  // Whether the blinking caret is in its shown phase (and the edit focused).
  bool IsCaretShown() const { return focused_ && caret_on_; }

  void SetAttribute(std::string_view name, std::string_view value) override;
  bool DoEvent(UIEvent& event) override;
  bool WantsTextInput() const override;
  Rect GetCaretRect() const override;
  CursorShape GetCursor() const override;

 protected:
  void PaintText(Canvas& canvas) override;

 private:
  int Length() const;
  void ReplaceSelection(std::string_view utf8);
  void Changed();
  // Moves the caret; with `extend` the selection's anchor stays.
  void MoveCaret(int to, bool extend);
  bool HandleKey(const UIEvent& event);
  void Copy() const;
  void Paste();
  void RestartBlink();
  // The character boundary nearest to client x (after a paint pass).
  int CharAt(int x) const;
  // Lays the shown text out for `font` (char boundaries, scroll to the caret).
  void Layout(Canvas& canvas, const FontSpec& font, const std::string& shown);

  std::string preedit_;
  // From the last paint: x of every character boundary of the shown text
  // relative to its origin, the origin (client x), the text line's top and
  // height, and what they were measured for.
  std::vector<int> bounds_;
  std::string measured_;
  int origin_x_ = 0;
  int line_top_ = 0;
  int line_height_ = 0;
  int scroll_x_ = 0;
  Color sel_bk_color_ = 0xFF3399FF;
  Color sel_text_color_ = 0xFFFFFFFF;
  bool caret_on_ = true;
  bool dragging_ = false;
  int sel_start_ = 0;
  int sel_end_ = 0;
  int max_char_ = 255;
  bool read_only_ = false;
  bool password_ = false;
};

using EditUI = Edit;

}  // namespace ui
