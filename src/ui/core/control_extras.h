#pragma once
// Attributes that few controls carry, kept apart so common controls stay
// small: texts live in a short list of (slot, text) pairs. Internal to the
// UI library; UI thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/core/types.h"

namespace ui {

enum class TextSlot : uint8_t {
  ToolTip,
  UserData,
  BkImage,
  ForeImage,
  NormalImage,
  HotImage,
  PushedImage,
  DisabledImage,
  SelectedImage,
};

// Shared empty text for getters of unset extras.
const std::string& EmptyText();

struct ControlExtras {
  std::vector<std::pair<TextSlot, std::string>> texts;
  Rect floatPos;
  Size minSize;
  Size maxSize{9999, 9999};
  Color hotText = 0;
  Color pushedText = 0;
  Color selectedText = 0;
  Color disabledText = 0;
  Color borderColor = 0;

  const std::string& Get(TextSlot slot) const {
    for (const auto& [s, text] : texts) {
      if (s == slot) return text;
    }
    return EmptyText();
  }
  void Set(TextSlot slot, std::string_view value) {
    for (auto it = texts.begin(); it != texts.end(); ++it) {
      if (it->first == slot) {
        if (value.empty()) {
          texts.erase(it);
        } else {
          it->second = value;
        }
        return;
      }
    }
    if (!value.empty()) texts.emplace_back(slot, std::string(value));
  }
};

// Text of a slot of a control's extras, empty when there are none.
inline const std::string& ExtraText(const ControlExtras* x, TextSlot slot) {
  return x ? x->Get(slot) : EmptyText();
}

}  // namespace ui
