/*
 * Tests the image decoder and the image attribute parser. DecodeImage gets a known PNG,
 * hand-damaged PNGs and bytes that are not a PNG at all. For each, it must either return a whole
 * RGBA image or fail with an error that begins with "image:". ParseImageSpec is checked field by
 * field against a table of attribute texts and the spec each must give.
 */
#include <gtest/gtest.h>

#include "ui/skin/image.h"
#include "ui/skin/zip_reader.h"
#include "zip_builder.h"

namespace {

// 24 bytes: 2 x 3 pixels of four channels, with alphas that differ, which the decode must return
// unchanged with the top row first.
const std::vector<uint8_t> kPixels = {255, 0, 0, 255,   0, 255, 0, 128,  //
                                      0, 0, 255, 0,     10, 20, 30, 40,  //
                                      1, 2, 3, 4,       5, 6, 7, 8};

TEST(Image, DecodesPngToRgbaRowsTopFirst) {
  std::string error;
  auto img = ui::DecodeImage(testzip::Png(2, 3, kPixels), &error);
  ASSERT_TRUE(img) << error;
  EXPECT_EQ(img->width, 2);
  EXPECT_EQ(img->height, 3);
  EXPECT_EQ(img->rgba, kPixels);
}

// Writes a PNG header chunk claiming w x h, with a correct chunk CRC.
std::string WithSize(std::string png, uint32_t w, uint32_t h) {
  // Writes v big-endian, the byte order PNG uses for integers, into the four bytes starting at
  // offset at.
  auto put = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>(v >> (24 - 8 * i));
  };
  // After the 8-byte signature, the header chunk's 4-byte length and 4-byte type, width is at 16
  // and height at 20. Its CRC is at 29 and covers the 17 bytes from 12: the type plus 13 data
  // bytes.
  put(16, w);
  put(20, h);
  put(29, ui::Crc32(std::string_view(png).substr(12, 17)));
  return png;
}

// stb_image would write this table past its end (found by fuzzing).
const std::string kHugeHuffmanTable(
    "\xff\xd8\xff\xc4\x0e\x00\x00\x00\x00\x00\x00\x00\xc0\xc0\xc0\xc0\xc0\x00\x00\x00\xff\xdd",
    22);

TEST(Image, UndecodableBytesGiveAnErrorNotACrash) {
  const std::string png = testzip::Png(2, 3, kPixels);
  std::string flipped = png;
  // XOR with 0x5A changes exactly one byte, halfway through the file.
  flipped[png.size() / 2] ^= 0x5A;
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"text", "<Window size=\"10,10\"/>"},
      {"signature only", png.substr(0, 8)},
      {"truncated in the header", png.substr(0, 20)},
      {"truncated in the data", png.substr(0, png.size() - 20)},
      {"huge dimensions", WithSize(png, 100000, 100000)},
      {"zero width", WithSize(png, 0, 3)},
      {"one past the side limit", WithSize(png, ui::kMaxImageSide + 1, 1)},
      {"damaged pixel data", flipped},
      {"JPEG Huffman table of 960 symbols", kHugeHuffmanTable},
      {"the same after fill bytes", "\xff\xff" + kHugeHuffmanTable},
  };
  for (const auto& c : cases) {
    std::string error;
    auto img = ui::DecodeImage(c.bytes, &error);
    if (img) {
      // A flipped byte may still inflate; it must then be a whole image.
      EXPECT_STREQ(c.what, "damaged pixel data");
      EXPECT_EQ(img->rgba.size(), static_cast<size_t>(img->width) * img->height * 4);
      continue;
    }
    EXPECT_FALSE(error.empty()) << c.what;
    // rfind from position 0 can match only at the very start, so this checks that the message is
    // prefixed with "image:".
    EXPECT_EQ(error.rfind("image:", 0), 0u) << c.what << ": " << error;
  }
  std::string error;
  // Checked again on its own to pin the exact message for this case.
  EXPECT_FALSE(ui::DecodeImage(kHugeHuffmanTable, &error));
  EXPECT_EQ(error, "image: not decodable (bad Huffman table)");
}

}  // namespace

namespace {

// The fade='900' case shows that an out-of-range fade comes back as 255, and that a spec with no
// file still keeps its source.
TEST(ImageSpec, PlainNamesAndPairs) {
  const struct {
    const char* text;
    ui::ImageSpec want;
  } cases[] = {
      {"images/btn.png", {"images/btn.png"}},
      {"  images/btn.png ", {"images/btn.png"}},
      {"", {}},
      {"file='images/btn.png' source='0,0,80,28' corner='4,4,4,4'",
       {"images/btn.png", {0, 0, 80, 28}, {}, {4, 4, 4, 4}}},
      {"file=\"a.png\" dest='2,2,10,10' mask='#FFFF00FF' fade='128'",
       {"a.png", {}, {2, 2, 10, 10}, {}, 0xFFFF00FF, 128}},
      {"source='1,2,3,4' fade='900'", {"", {1, 2, 3, 4}, {}, {}, 0, 255}},
      {"file='a.png' xtiled='true' file='b.png' ", {"b.png"}},  // unknown keys ignored, last wins
      {"file='a.png' source='1,2", {"a.png"}},                  // unterminated tail dropped
  };
  // Each field is compared separately, so a failure names the field that differs together with the
  // input text.
  for (const auto& c : cases) {
    const ui::ImageSpec got = ui::ParseImageSpec(c.text);
    EXPECT_EQ(got.file, c.want.file) << c.text;
    EXPECT_EQ(got.source, c.want.source) << c.text;
    EXPECT_EQ(got.dest, c.want.dest) << c.text;
    EXPECT_EQ(got.corner, c.want.corner) << c.text;
    EXPECT_EQ(got.mask, c.want.mask) << c.text;
    EXPECT_EQ(got.fade, c.want.fade) << c.text;
  }
}

}  // namespace
