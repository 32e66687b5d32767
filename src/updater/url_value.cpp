#include "updater/url_value.h"

#include <cstdint>

#include "platform/text.h"

std::string DecodeStoredUrl(std::string_view stored) {
  // Must equal the constants of whoever writes the version files.
  constexpr uint32_t kKey = 7329, kMultiplier = 76943, kIncrement = 52817;
  const std::string c = platform::Utf8ToAnsi(stored);
  std::string out;
  uint32_t s = kKey;
  for (size_t i = 0; i + 1 < c.size(); i += 2) {
    // Pair decoding: two characters give one byte; an odd last one is dropped.
    const auto b = static_cast<uint8_t>(static_cast<uint8_t>(c[i]) * 31 +
                                        static_cast<uint8_t>(c[i + 1]) + 96);
    const auto plain = static_cast<uint8_t>(b ^ ((s >> 8) & 0xFF));
    s = (s + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(b)))) * kMultiplier +
        kIncrement;
    if (plain == 0) break;  // read as a terminated text
    out += static_cast<char>(plain);
  }
  return platform::AnsiToUtf8(out);
}
