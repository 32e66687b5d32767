#include "account/endpoints.h"

#include <array>
#include <cstdint>

#include "platform/ini.h"
#include "platform/text.h"

namespace {
// Must match whoever writes the version files.
constexpr uint32_t kKey = 7329;
constexpr uint32_t kMultiplier = 76943;
constexpr uint32_t kIncrement = 52817;

uint32_t NextState(uint32_t s, uint8_t cipherByte) {
  // The byte enters as a signed 8-bit value; arithmetic wraps at 2^32.
  const auto signedByte = static_cast<int32_t>(static_cast<int8_t>(cipherByte));
  return (s + static_cast<uint32_t>(signedByte)) * kMultiplier + kIncrement;
}

bool IsStoredChar(int c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// For each byte value a pair of letters or digits that pair-decodes to it,
// so stored values survive INI trimming, quoting and comment rules.
struct PairTable {
  std::array<std::array<char, 2>, 256> pairs{};
  PairTable() {
    for (int b = 0; b < 256; ++b) {
      for (int c0 = 0; c0 < 128; ++c0) {
        if (!IsStoredChar(c0)) continue;
        const int c1 = ((b - 96 - c0 * 31) % 256 + 256) % 256;
        if (IsStoredChar(c1)) {
          pairs[b] = {static_cast<char>(c0), static_cast<char>(c1)};
          break;
        }
      }
    }
  }
};

const PairTable& Pairs() {
  static const PairTable& table = *new PairTable;
  return table;
}
}  // namespace

Endpoints& ServiceEndpoints() {
  static Endpoints& endpoints = *new Endpoints;
  return endpoints;
}

std::string DecodeUrlValue(std::string_view stored) {
  const std::string c = platform::Utf8ToAnsi(stored);
  const size_t n = c.size() / 2;  // a trailing odd byte is ignored
  std::string out;
  out.reserve(n);
  uint32_t s = kKey;
  for (size_t i = 0; i < n; ++i) {
    const auto b = static_cast<uint8_t>(static_cast<uint8_t>(c[2 * i]) * 31 +
                                        static_cast<uint8_t>(c[2 * i + 1]) + 96);
    const auto plain = static_cast<uint8_t>(b ^ ((s >> 8) & 0xFF));
    s = NextState(s, b);
    // The result is read as a terminated text: it ends at the first zero.
    if (plain == 0) break;
    out += static_cast<char>(plain);
  }
  return platform::AnsiToUtf8(out);
}

std::string EncodeUrlValue(std::string_view plain) {
  const std::string p = platform::Utf8ToAnsi(plain);
  const PairTable& table = Pairs();
  std::string out;
  out.reserve(p.size() * 2);
  uint32_t s = kKey;
  for (char ch : p) {
    const auto b = static_cast<uint8_t>(static_cast<uint8_t>(ch) ^ ((s >> 8) & 0xFF));
    s = NextState(s, b);
    out.append(table.pairs[b].data(), 2);
  }
  return out;
}

std::optional<std::string> ReadStoredUrl(const std::string& iniFile, std::string_view key,
                                         std::string_view marker, size_t bufferChars) {
  std::string v = platform::IniReadString(iniFile, "URL", key, marker, bufferChars);
  if (v.empty() || (!marker.empty() && v.find(marker) != std::string::npos)) return std::nullopt;
  return v;
}

bool LoadUrlInto(const std::string& iniFile, std::string_view key, std::string_view marker,
                 size_t bufferChars, std::string& target) {
  std::optional<std::string> stored = ReadStoredUrl(iniFile, key, marker, bufferChars);
  if (!stored) return false;
  target = DecodeUrlValue(*stored);
  return true;
}
