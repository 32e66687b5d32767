#include "ui/skin/zip_inflate.h"

#include <algorithm>
#include <climits>
#include <vector>

#include <stb/stb_image.h>  // implementation compiled in image.cpp

namespace ui {

std::optional<std::string> InflateRaw(std::string_view deflated, size_t expectedSize,
                                      std::string* error) {
  auto fail = [&](const char* why) -> std::optional<std::string> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (deflated.size() > static_cast<size_t>(INT_MAX) - 16 || expectedSize > static_cast<size_t>(INT_MAX))
    return fail("inflate: entry too large");
  // stb's decoder (2.27) refuses to take the last symbols of a stream from
  // bits it already holds once the input is used up; inside PNG the zlib
  // trailer follows, in a zip nothing does. Zero bytes after the stream stand
  // in for that trailer: a good stream ends at its final block before them,
  // and a bad one is still caught by the size and CRC checks.
  constexpr size_t kPad = 8;
  std::vector<char> in(deflated.size() + kPad, 0);
  std::copy(deflated.begin(), deflated.end(), in.begin());
  // One spare byte so an empty entry still has a buffer to point at.
  std::vector<char> out(expectedSize + 1);
  const int got = stbi_zlib_decode_noheader_buffer(out.data(), static_cast<int>(expectedSize),
                                                   in.data(), static_cast<int>(in.size()));
  if (got < 0) return fail("inflate: corrupt or oversized deflate stream");
  if (static_cast<size_t>(got) != expectedSize) return fail("inflate: stream ends short");
  return std::string(out.data(), expectedSize);
}

}  // namespace ui
