#pragma once
// Attributes that few controls carry, kept apart so common controls stay
// small. Internal to the UI library; UI thread.
#include <string>

#include "ui/types.h"

namespace ui {

struct ControlExtras {
  std::string tooltip;
  std::string userdata;
  std::string bkImage;
  std::string foreImage;
  std::string normalImage;
  std::string hotImage;
  std::string pushedImage;
  std::string disabledImage;
  std::string selectedImage;
  Rect floatPos;
  Size minSize;
  Size maxSize{9999, 9999};
  Color hotText = 0;
  Color pushedText = 0;
  Color selectedText = 0;
  Color disabledText = 0;
};

// Shared empty text for getters of unset extras.
const std::string& EmptyText();

}  // namespace ui
