/*
 * Implements a one-line text edit over a UTF-8 string. Positions are counted in characters (code
 * points) and turned into byte offsets only where the string is cut or changed. DoEvent sends key
 * presses to HandleKey and typed or pasted text to ReplaceSelection. Caret moves go through
 * MoveCaret, which restarts the blink. sel_start_ is the selection's anchor and sel_end_ the
 * caret, in either order. PaintText measures the shown text into bounds_ through Layout, and
 * CharAt and GetCaretRect read those bounds, so mouse hits and the caret rect follow the last
 * paint. Changed, which sends "textchanged", is called from the editing paths of input handling
 * and never from SetText.
 */
#include "ui/controls/edit.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "ui/core/attributes.h"
#include "ui/core/backend.h"
#include "ui/core/control_factory.h"
#include "ui/core/messages.h"
#include "ui/core/paint_manager.h"

namespace ui {
namespace {

// Timer id of the caret blink; Timer events carrying another id go on to Label.
constexpr unsigned kCaretTimer = 0xED17;
constexpr unsigned kBlinkMs = 530;

// UTF-8 continuation bytes have the form 10xxxxxx, so counting all other bytes counts code points:
// "é" (C3 A9) counts as 1.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

int CountChars(std::string_view s) {
  int n = 0;
  for (unsigned char c : s) {
    if (!IsContinuation(c)) ++n;
  }
  return n;
}

// Byte offset of character `index` (clamped to the end).
size_t ByteOffset(std::string_view s, int index) {
  // Returns the byte where character `index` starts, for example index 2 of "aéb" (61 C3 A9 62)
  // gives byte 3; an index past the end gives s.size().
  size_t i = 0;
  int n = 0;
  while (i < s.size()) {
    if (!IsContinuation(static_cast<unsigned char>(s[i]))) {
      if (n == index) return i;
      ++n;
    }
    ++i;
  }
  return s.size();
}

// Keeps at most `limit` characters of s (0 = no limit).
std::string_view LimitChars(std::string_view s, int limit) {
  // A limit of 0 or below means no limit, so callers that need an empty result must handle that
  // themselves.
  if (limit <= 0) return s;
  return s.substr(0, ByteOffset(s, limit));
}

}  // namespace

Edit::Edit() = default;

int Edit::Length() const { return CountChars(text_); }

void Edit::SetText(std::string_view text) {
  // The text is cut to max_char_ before it is stored; the caret and selection then collapse to the
  // end, and no notification is sent.
  Label::SetText(LimitChars(text, max_char_));
  sel_start_ = sel_end_ = Length();
}

void Edit::SetSelBkColor(Color c) {
  sel_bk_color_ = c;
  Invalidate();
}

void Edit::SetSelTextColor(Color c) {
  sel_text_color_ = c;
  Invalidate();
}

void Edit::SetPasswordMode(bool on) {
  password_ = on;
  Invalidate();
}

void Edit::SetSel(int start, int end) {
  const int len = Length();
  // An end of -1 (or any negative end) selects to the end; both ends are clamped into 0..Length().
  if (end < 0) end = len;
  sel_start_ = std::clamp(start, 0, len);
  sel_end_ = std::clamp(end, 0, len);
  RestartBlink();
  Invalidate();
}

std::string Edit::GetDisplayText() const {
  // In password mode each character becomes one bullet, so character indices of the text and of
  // the shown string stay the same.
  if (!password_) return text_;
  std::string out;
  for (int i = Length(); i > 0; --i) out += "\xE2\x97\x8F";  // U+25CF black circle
  return out;
}

void Edit::Changed() {
  Invalidate();
  if (manager_) manager_->SendNotify(this, "textchanged");
}

void Edit::ReplaceSelection(std::string_view utf8) {
  const int lo = std::min(sel_start_, sel_end_);
  const int hi = std::max(sel_start_, sel_end_);
  const size_t b0 = ByteOffset(text_, lo);
  const size_t b1 = ByteOffset(text_, hi);
  std::string_view insert = utf8;
  if (max_char_ > 0) {
    // Room is the limit minus the characters that remain after the selection is removed: a limit
    // of 10, a length of 8 and a selection of 2 leave room for 4.
    const int room = max_char_ - (Length() - (hi - lo));
    insert = LimitChars(utf8, std::max(0, room));
    // LimitChars treats 0 as no limit, so a full edit has to be given an empty insert explicitly.
    if (room <= 0) insert = {};
  }
  text_.replace(b0, b1 - b0, insert);
  // The caret lands just after the inserted characters, with no selection.
  sel_start_ = sel_end_ = lo + CountChars(insert);
}

void Edit::SetAttribute(std::string_view name, std::string_view value) {
  if (name == "readonly") {
    SetReadOnly(ParseBool(value));
  } else if (name == "password") {
    SetPasswordMode(ParseBool(value));
  } else if (name == "maxchar") {
    SetMaxChar(ParseInt(value));
  } else if (name == "selbkcolor") {
    SetSelBkColor(ParseColor(value));
  } else if (name == "seltextcolor") {
    SetSelTextColor(ParseColor(value));
  } else {
    Label::SetAttribute(name, value);
  }
}

bool Edit::WantsTextInput() const { return !read_only_ && IsEnabledInTree(); }

CursorShape Edit::GetCursor() const { return CursorShape::IBeam; }

Rect Edit::GetCaretRect() const {
  // Before the first paint there are no bounds, so the whole control rect stands in for the caret.
  if (bounds_.empty() || line_height_ <= 0) return pos_;
  // Pre-edit text is drawn at the caret, so the caret is placed after it; the index is clamped
  // because bounds_ come from the last paint.
  const int at = std::clamp(sel_end_ + CountChars(preedit_), 0, static_cast<int>(bounds_.size()) - 1);
  const int x = origin_x_ + bounds_[static_cast<size_t>(at)];
  return {x, line_top_, x + 1, line_top_ + line_height_};
}

int Edit::CharAt(int x) const {
  if (bounds_.empty()) return Length();
  int best = 0;
  // Linear scan for the boundary nearest to x; on a tie the earlier boundary wins.
  for (size_t i = 1; i < bounds_.size(); ++i) {
    if (std::abs(origin_x_ + bounds_[i] - x) < std::abs(origin_x_ + bounds_[static_cast<size_t>(best)] - x)) {
      best = static_cast<int>(i);
    }
  }
  // bounds_ may include pre-edit characters, so the result is capped at the committed length.
  return std::min(best, Length());
}

void Edit::RestartBlink() {
  // The caret becomes visible at once after each move, and the blink timer is only set while the
  // edit is focused and attached to a manager.
  caret_on_ = true;
  if (manager_ && focused_) manager_->SetTimer(this, kCaretTimer, kBlinkMs);
}

void Edit::MoveCaret(int to, bool extend) {
  to = std::clamp(to, 0, Length());
  // Without `extend` the anchor follows the caret, which collapses the selection.
  if (!extend) sel_start_ = to;
  sel_end_ = to;
  RestartBlink();
  Invalidate();
}

void Edit::Copy() const {
  // Nothing is copied from a password field or from an empty selection.
  if (password_ || sel_start_ == sel_end_) return;
  const int lo = std::min(sel_start_, sel_end_);
  const int hi = std::max(sel_start_, sel_end_);
  const size_t b0 = ByteOffset(text_, lo);
  GetBackend().SetClipboardText(text_.substr(b0, ByteOffset(text_, hi) - b0));
}

void Edit::Paste() {
  const std::optional<std::string> board = GetBackend().GetClipboardText();
  if (!board) return;
  // One line: line breaks and other control characters are left out.
  std::string clean;
  for (char c : *board) {
    // Bytes of 0x80 and above pass, so multi-byte UTF-8 characters are kept whole.
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) clean += c;
  }
  const std::string before = text_;
  ReplaceSelection(clean);
  // When the limit leaves no room the text does not change, and no "textchanged" is sent.
  if (text_ != before) Changed();
  RestartBlink();
}

bool Edit::HandleKey(const UIEvent& event) {
  const bool editable = IsEnabledInTree() && !read_only_;
  const int len = Length();
  const bool extend = event.shift;
  if (event.control) {
    switch (event.key) {
      case 'A':
        // The anchor goes to 0 before MoveCaret extends to the end, which selects everything.
        sel_start_ = 0;
        MoveCaret(len, true);
        // Ctrl combinations listed here are consumed even when they do nothing, for example Ctrl+V
        // in a read-only edit.
        return true;
      case 'C':
        Copy();
        return true;
      case 'X':
        if (!editable || password_ || sel_start_ == sel_end_) return true;
        Copy();
        ReplaceSelection({});
        Changed();
        return true;
      case 'V':
        if (editable) Paste();
        return true;
      default:
        break;
    }
  }
  switch (event.key) {
    case UIVK_RETURN:
      if (manager_) manager_->SendNotify(this, "return");
      return true;
    case UIVK_LEFT:
      // With a selection and no Shift, Left collapses to the selection's left edge instead of
      // moving; MoveCaret's clamp stops the caret at 0.
      if (!extend && sel_start_ != sel_end_) {
        MoveCaret(std::min(sel_start_, sel_end_), false);
      } else {
        MoveCaret(sel_end_ - 1, extend);
      }
      return true;
    case UIVK_RIGHT:
      if (!extend && sel_start_ != sel_end_) {
        MoveCaret(std::max(sel_start_, sel_end_), false);
      } else {
        MoveCaret(sel_end_ + 1, extend);
      }
      return true;
    case UIVK_HOME:
      MoveCaret(0, extend);
      return true;
    case UIVK_END:
      MoveCaret(len, extend);
      return true;
    case UIVK_BACK:
    case UIVK_DELETE: {
      if (!editable) return true;
      // With no selection, Backspace widens it one character to the left and Delete one to the
      // right, so one ReplaceSelection call serves both keys.
      if (sel_start_ == sel_end_) {
        if (event.key == UIVK_BACK) {
          if (sel_start_ == 0) return true;
          --sel_start_;
        } else {
          if (sel_end_ >= len) return true;
          ++sel_end_;
        }
      }
      ReplaceSelection({});
      Changed();
      RestartBlink();
      return true;
    }
    default:
      // Unhandled keys return false so they can be handled elsewhere.
      return false;
  }
}

bool Edit::DoEvent(UIEvent& event) {
  const bool enabled = IsEnabledInTree();
  switch (event.type) {
    case EventType::ButtonDown:
      if (enabled) {
        // Shift with a press extends the selection from its anchor.
        MoveCaret(CharAt(event.mouse.x), event.shift);
        dragging_ = true;
      }
      return true;
    case EventType::MouseMove:
      // The press captured the pointer, so moves arrive here while it drags.
      if (dragging_) MoveCaret(CharAt(event.mouse.x), true);
      // Moves are only consumed while a drag is in progress.
      return dragging_;
    case EventType::ButtonUp:
      dragging_ = false;
      return true;
    case EventType::DoubleClick:
      if (enabled) {
        sel_start_ = 0;
        MoveCaret(Length(), true);
      }
      return true;
    case EventType::SetFocus:
      RestartBlink();
      Invalidate();
      return true;
    case EventType::KillFocus:
      dragging_ = false;
      preedit_.clear();
      if (manager_) manager_->KillTimer(this, kCaretTimer);
      Invalidate();
      return true;
    case EventType::Timer:
      // Only the caret timer toggles the blink phase.
      if (event.key != kCaretTimer) return Label::DoEvent(event);
      caret_on_ = !caret_on_;
      Invalidate();
      return true;
    case EventType::Composition:
      // A null text or an unchanged pre-edit causes no repaint.
      if (!event.text || *event.text == preedit_) return true;
      preedit_ = *event.text;
      RestartBlink();
      Invalidate();
      return true;
    case EventType::Char: {
      if (!enabled || read_only_ || !event.text) return true;
      // Control characters come as key presses, not as text.
      std::string typed;
      for (char c : *event.text) {
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) typed += c;
      }
      if (typed.empty()) return true;
      // Committed text replaces the pre-edit before it is inserted.
      preedit_.clear();
      const std::string before = text_;
      ReplaceSelection(typed);
      if (text_ != before) Changed();
      RestartBlink();
      return true;
    }
    case EventType::KeyDown:
      return HandleKey(event);
    default:
      return Label::DoEvent(event);
  }
}

void Edit::Layout(Canvas& canvas, const FontSpec& font, const std::string& shown) {
  const Rect box = pos_.Deflate(GetTextPadding());
  // The cache key is the font index plus the shown string; a change of either measures again.
  const std::string key = std::to_string(font_) + '\n' + shown;
  if (key != measured_ || bounds_.empty()) {
    // bounds_ starts with boundary 0 and gets one entry after each character, each measured as the
    // width of the whole prefix: "ab" gives {0, w("a"), w("ab")}.
    bounds_.assign(1, 0);
    for (size_t i = 0; i < shown.size();) {
      size_t j = i + 1;
      while (j < shown.size() && IsContinuation(static_cast<unsigned char>(shown[j]))) ++j;
      bounds_.push_back(canvas.MeasureText(shown.substr(0, j), font).cx);
      i = j;
    }
    // The line height is the height of a sample string in this font.
    line_height_ = canvas.MeasureText("Ag", font).cy;
    measured_ = key;
  }
  const int total = bounds_.back();
  const int width = box.Width();
  if (total < width) {
    scroll_x_ = 0;
    if (align_ & ALIGN_CENTER) {
      origin_x_ = box.left + (width - total) / 2;
    } else if (align_ & ALIGN_RIGHT) {
      origin_x_ = box.right - total;
    } else {
      origin_x_ = box.left;
    }
  } else {
    // Longer than the box: scrolled so the caret stays in view.
    const int at = std::clamp(sel_end_ + CountChars(preedit_), 0, static_cast<int>(bounds_.size()) - 1);
    const int caret = bounds_[static_cast<size_t>(at)];
    // Scroll example: a box 100 wide, text 300 wide, the caret at 150 and scroll_x_ 0 give 150 >
    // 99, so scroll_x_ becomes 51 and the caret is drawn at the box's right edge.
    if (caret - scroll_x_ > width - 1) scroll_x_ = caret - width + 1;
    if (caret < scroll_x_) scroll_x_ = caret;
    // The scroll stays within 0..total - width + 1, which leaves one pixel for a caret after the
    // last character.
    scroll_x_ = std::clamp(scroll_x_, 0, total - width + 1);
    origin_x_ = box.left - scroll_x_;
  }
  line_top_ = box.top + (box.Height() - line_height_) / 2;
}

void Edit::PaintText(Canvas& canvas) {
  // Used when there is no manager to supply fonts; it is created once and never freed.
  static const FontSpec& kDefault = *new FontSpec;
  const FontSpec& font = manager_ ? manager_->GetFont(font_) : kDefault;
  std::string shown = GetDisplayText();
  const int caret = sel_end_;
  const int composing = CountChars(preedit_);
  // The pre-edit is inserted at the caret's byte offset in the shown string, which holds bullets
  // in password mode.
  if (composing) shown.insert(ByteOffset(shown, caret), preedit_);
  const bool caret_shown = IsCaretShown() && IsEnabledInTree();
  if (shown.empty() && !caret_shown) return;
  const Rect box = pos_.Deflate(GetTextPadding());
  Layout(canvas, font, shown);
  const int total = bounds_.back();
  // Text that fits is drawn as a label draws it; longer text from its
  // scrolled origin.
  const bool fits = total < box.Width();
  const Rect line = fits ? box : Rect{origin_x_, box.top, origin_x_ + total + 1, box.bottom};
  // Scrolled text is drawn from its origin, so the horizontal alignment bits are removed.
  const uint32_t align = fits ? align_ : (align_ & ~uint32_t{ALIGN_CENTER | ALIGN_RIGHT});
  auto x_of = [&](int index) {
    return origin_x_ + bounds_[static_cast<size_t>(std::clamp(index, 0, static_cast<int>(bounds_.size()) - 1))];
  };
  canvas.PushClip(box);
  if (!shown.empty()) canvas.DrawString(line, shown, font, CurrentTextColor(), align);
  // The selection shows only while focused: its band is filled, then the text is drawn again
  // clipped to the band in the selection text colour.
  if (focused_ && sel_start_ != sel_end_) {
    int lo = std::min(sel_start_, sel_end_);
    int hi = std::max(sel_start_, sel_end_);
    if (hi > caret) hi += composing;  // the pre-edit text sits at the caret
    if (lo > caret) lo += composing;
    const Rect sel{x_of(lo), line_top_, x_of(hi), line_top_ + line_height_};
    canvas.FillRect(sel, sel_bk_color_);
    canvas.PushClip(sel);
    canvas.DrawString(line, shown, font, sel_text_color_, align);
    canvas.PopClip();
  }
  if (composing) {
    const int base = line_top_ + line_height_;
    // A one-pixel underline along the bottom of the line marks the pre-edit characters.
    canvas.FillRect({x_of(caret), base - 1, x_of(caret + composing), base}, CurrentTextColor());
  }
  if (caret_shown) canvas.FillRect(GetCaretRect(), CurrentTextColor());
  canvas.PopClip();
}

void Edit::Register() {
  RegisterControl("Edit", []() -> Control* { return new Edit(); });
}

}  // namespace ui
