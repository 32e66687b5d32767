#pragma once
// Decodes the skin's images (PNG, also JPEG and BMP) into 8-bit RGBA rows,
// top row first. Images wider or taller than kMaxImageSide are refused so a
// forged header cannot make us allocate gigabytes.
// Threads: any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/core/types.h"

namespace ui {

inline constexpr int kMaxImageSide = 8192;

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes
};

// nullopt with *error set when the bytes are not an image we can decode.
std::optional<Image> DecodeImage(std::string_view bytes, std::string* error);

// An image attribute as layouts write it: a plain file name
// ("images/btn.png") or pairs such as
//   file='images/btn.png' source='0,0,80,28' corner='4,4,4,4' mask='#FFFF00FF'
// Unknown keys are ignored; without a file the description is empty.
struct ImageSpec {
  std::string file;
  Rect source;     // part of the image to draw; empty: all of it
  Rect dest;       // where in the control; empty: the whole control
  Rect corner;     // margins kept unstretched (nine-patch)
  Color mask = 0;  // colour drawn transparent; 0: none
  int fade = 255;  // constant alpha
};

ImageSpec ParseImageSpec(std::string_view text);

}  // namespace ui
