#include "ui/controls/edit.h"

#include <algorithm>

#include "ui/core/attributes.h"
#include "ui/core/backend.h"
#include "ui/core/messages.h"
#include "ui/core/paint_manager.h"

namespace ui {
namespace {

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
  if (limit <= 0) return s;
  return s.substr(0, ByteOffset(s, limit));
}

}  // namespace

Edit::Edit() = default;

int Edit::Length() const { return CountChars(text_); }

void Edit::SetText(std::string_view text) {
  Label::SetText(LimitChars(text, max_char_));
  sel_start_ = sel_end_ = Length();
}

void Edit::SetPasswordMode(bool on) {
  password_ = on;
  Invalidate();
}

void Edit::SetSel(int start, int end) {
  const int len = Length();
  if (end < 0) end = len;
  sel_start_ = std::clamp(start, 0, len);
  sel_end_ = std::clamp(end, 0, len);
  Invalidate();
}

std::string Edit::GetDisplayText() const {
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
    const int room = max_char_ - (Length() - (hi - lo));
    insert = LimitChars(utf8, std::max(0, room));
    if (room <= 0) insert = {};
  }
  text_.replace(b0, b1 - b0, insert);
  sel_start_ = sel_end_ = lo + CountChars(insert);
}

void Edit::SetAttribute(std::string_view name, std::string_view value) {
  if (name == "readonly") {
    SetReadOnly(ParseBool(value));
  } else if (name == "password") {
    SetPasswordMode(ParseBool(value));
  } else if (name == "maxchar") {
    SetMaxChar(ParseInt(value));
  } else {
    Label::SetAttribute(name, value);
  }
}

bool Edit::DoEvent(UIEvent& event) {
  const bool enabled = IsEnabledInTree();
  switch (event.type) {
    case EventType::ButtonDown:
    case EventType::ButtonUp:
    case EventType::DoubleClick:
      return true;
    case EventType::Char: {
      if (!enabled || read_only_ || !event.text) return true;
      // Control characters come as key presses, not as text.
      std::string typed;
      for (char c : *event.text) {
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) typed += c;
      }
      if (typed.empty()) return true;
      const std::string before = text_;
      ReplaceSelection(typed);
      if (text_ != before) Changed();
      return true;
    }
    case EventType::KeyDown: {
      const int len = Length();
      switch (event.key) {
        case UIVK_RETURN:
          if (manager_) manager_->SendNotify(this, "return");
          return true;
        case UIVK_LEFT: {
          const int to = sel_start_ == sel_end_ ? std::max(0, sel_start_ - 1)
                                                : std::min(sel_start_, sel_end_);
          sel_start_ = sel_end_ = to;
          return true;
        }
        case UIVK_RIGHT: {
          const int to = sel_start_ == sel_end_ ? std::min(len, sel_end_ + 1)
                                                : std::max(sel_start_, sel_end_);
          sel_start_ = sel_end_ = to;
          return true;
        }
        case UIVK_HOME:
          sel_start_ = sel_end_ = 0;
          return true;
        case UIVK_END:
          sel_start_ = sel_end_ = len;
          return true;
        case UIVK_BACK:
        case UIVK_DELETE: {
          if (!enabled || read_only_) return true;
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
          return true;
        }
        default:
          return false;
      }
    }
    default:
      return Label::DoEvent(event);
  }
}

void Edit::PaintText(Canvas& canvas) {
  const std::string shown = GetDisplayText();
  if (shown.empty()) return;
  static const FontSpec& kDefault = *new FontSpec;
  const FontSpec& font = manager_ ? manager_->GetFont(font_) : kDefault;
  canvas.DrawString(pos_.Deflate(GetTextPadding()), shown, font, CurrentTextColor(), align_);
}

}  // namespace ui
