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

namespace ui {

inline constexpr int kMaxImageSide = 8192;

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes
};

// nullopt with *error set when the bytes are not an image we can decode.
std::optional<Image> DecodeImage(std::string_view bytes, std::string* error);

}  // namespace ui
