// Arbitrary bytes against the skin package readers: as a whole zip (every
// listed entry read and decoded as an image), as a raw deflate stream with a
// claimed size taken from the first bytes, as an image, and as an image
// attribute text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ui/skin/image.h"
#include "ui/skin/zip_inflate.h"
#include "ui/skin/zip_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string error;
  ui::ZipReader zip;
  if (zip.Open(bytes, &error)) {
    for (const ui::ZipEntry& e : zip.Entries()) {
      zip.Find(e.name);
      if (auto entry = zip.Read(e, &error)) ui::DecodeImage(*entry, &error);
    }
  }
  if (size >= 2) {
    const size_t claimed = (static_cast<size_t>(data[0]) << 8 | data[1]) * 16;
    ui::InflateRaw(std::string_view(bytes).substr(2), claimed, &error);
  }
  ui::DecodeImage(bytes, &error);
  ui::ParseImageSpec(bytes);
  return 0;
}
