#include "ui/skin/image.h"

#include <algorithm>
#include <climits>

#include "ui/core/attributes.h"

// The one place stb_image's implementation is compiled (it also provides the
// zlib decoder that zip_inflate.cpp calls). We build it ourselves instead of
// linking Debian's libstb so Windows and Linux run the same decoder.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_MAX_DIMENSIONS 8192
#include <stb/stb_image.h>

namespace ui {

static_assert(kMaxImageSide == STBI_MAX_DIMENSIONS);

namespace {

unsigned Byte(std::string_view b, size_t at) {
  return at < b.size() ? static_cast<unsigned char>(b[at]) : 0u;
}

// stb_image builds each JPEG Huffman table in an array of 257 entries without
// checking that the table's 16 counts add up to at most 256: a bad file
// writes past it. Walks the markers the way the decoder meets them (segments
// by their length, scan data up to the next marker) and refuses such a table.
bool JpegHuffmanTablesFit(std::string_view b) {
  // The decoder takes any number of fill bytes before the start marker.
  size_t p = 0;
  while (p < b.size() && Byte(b, p) == 0xFF) ++p;
  if (p == 0 || Byte(b, p) != 0xD8) return true;  // not a JPEG
  ++p;
  while (p < b.size()) {
    if (Byte(b, p) != 0xFF) {  // scan data or junk: on to the next marker
      ++p;
      continue;
    }
    while (p < b.size() && Byte(b, p) == 0xFF) ++p;
    if (p >= b.size()) break;
    const unsigned marker = Byte(b, p++);
    // Stuffed byte, restart markers and others without a length.
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;
    if (marker == 0xD9) break;
    const size_t length = Byte(b, p) << 8 | Byte(b, p + 1);
    if (marker == 0xC4) {
      size_t q = p + 2;
      long left = static_cast<long>(length) - 2;
      while (left > 0 && q < b.size()) {
        if ((Byte(b, q) >> 4) > 1 || (Byte(b, q) & 15) > 3) break;  // the decoder stops here
        size_t symbols = 0;
        for (size_t i = 0; i < 16; ++i) symbols += Byte(b, q + 1 + i);
        if (symbols > 256) return false;
        q += 17 + symbols;
        left -= static_cast<long>(17 + symbols);
      }
    }
    p += length;
  }
  return true;
}

}  // namespace

std::optional<Image> DecodeImage(std::string_view bytes, std::string* error) {
  auto fail = [&](std::string why) -> std::optional<Image> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  if (bytes.empty()) return fail("image: no data");
  if (bytes.size() > static_cast<size_t>(INT_MAX)) return fail("image: too large");
  const auto* in = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int len = static_cast<int>(bytes.size());
  if (!JpegHuffmanTablesFit(bytes)) return fail("image: not decodable (bad Huffman table)");
  int w = 0, h = 0, comp = 0;
  if (!stbi_info_from_memory(in, len, &w, &h, &comp))
    return fail(std::string("image: not decodable (") + stbi_failure_reason() + ")");
  if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide)
    return fail("image: size " + std::to_string(w) + "x" + std::to_string(h) + " refused");
  stbi_uc* pixels = stbi_load_from_memory(in, len, &w, &h, &comp, 4);
  if (!pixels) return fail(std::string("image: not decodable (") + stbi_failure_reason() + ")");
  Image img;
  img.width = w;
  img.height = h;
  img.rgba.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(pixels);
  return img;
}

ImageSpec ParseImageSpec(std::string_view text) {
  ImageSpec image;
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.find('=') == std::string_view::npos) {
    image.file = std::string(text);
    return image;
  }
  AttributePairs pairs;
  ParseAttributeList(text, pairs);  // a malformed tail is dropped
  for (const auto& [key, value] : pairs) {
    if (key == "file") {
      image.file = value;
    } else if (key == "source") {
      image.source = ParseRect(value);
    } else if (key == "dest") {
      image.dest = ParseRect(value);
    } else if (key == "corner") {
      image.corner = ParseRect(value);
    } else if (key == "mask") {
      image.mask = ParseColor(value);
    } else if (key == "fade") {
      image.fade = std::clamp(ParseInt(value), 0, 255);
    }
  }
  return image;
}

}  // namespace ui
