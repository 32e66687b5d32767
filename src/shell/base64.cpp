/*
 * Each instance builds its own alphabet and a 256-entry reverse table, then encodes three bytes as
 * four characters, with CR LF after every 19 full groups, and decodes four characters at a time,
 * skipping line breaks.
 */
#include "shell/base64.h"

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kGroupsPerLine = 19;
}  // namespace

Base64::Base64() : alphabet_(kAlphabet) {
  // 255 marks bytes outside the alphabet.
  for (uint8_t& v : decode_) v = 255;
  for (int i = 0; i < 64; ++i) {
    const auto c = static_cast<uint8_t>(alphabet_[i]);
    decode_[c] = static_cast<uint8_t>(i);
    // Characters with the high bit set (seen in text that went through an
    // 8-bit channel) decode like their 7-bit form.
    decode_[c | 0x80] = static_cast<uint8_t>(i);
  }
  // Padding is found by comparing characters with '=', not through the table.
  decode_[static_cast<uint8_t>('=')] = 255;
  decode_[static_cast<uint8_t>('=') | 0x80] = 255;
}

std::string Base64::Encode(const void* data, size_t count) const {
  const auto* p = static_cast<const uint8_t*>(data);
  std::string out;
  // Four characters per started group plus two for each CR LF (57 bytes are 19 groups); for
  // example, 60 bytes reserve 80 + 2 = 82.
  out.reserve((count + 2) / 3 * 4 + count / 57 * 2);
  size_t i = 0;
  int groups = 0;
  // For example, bytes 0x4D 0x61 0x6E give v = 0x4D616E, indices 19, 22, 5, 46, and the text
  // "TWFu".
  for (; i + 3 <= count; i += 3) {
    const uint32_t v = (uint32_t{p[i]} << 16) | (uint32_t{p[i + 1]} << 8) | p[i + 2];
    out += alphabet_[(v >> 18) & 63];
    out += alphabet_[(v >> 12) & 63];
    out += alphabet_[(v >> 6) & 63];
    out += alphabet_[v & 63];
    if (++groups == kGroupsPerLine) {
      out += "\r\n";
      groups = 0;
    }
  }
  // One leftover byte gives two characters and "==", two give three and "="; a count divisible by
  // 3 adds nothing.
  const size_t rest = count - i;
  if (rest == 1) {
    const uint32_t v = uint32_t{p[i]} << 16;
    out += alphabet_[(v >> 18) & 63];
    out += alphabet_[(v >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    const uint32_t v = (uint32_t{p[i]} << 16) | (uint32_t{p[i + 1]} << 8);
    out += alphabet_[(v >> 18) & 63];
    out += alphabet_[(v >> 12) & 63];
    out += alphabet_[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::string Base64::Decode(const char* text, size_t length) const {
  std::string out;
  if (text == nullptr) return out;
  out.reserve(length / 4 * 3 + 3);
  // A last group shorter than four characters is read as if padded with
  // "=", so the decoder never looks past the given length.
  auto at = [&](size_t k) -> uint8_t {
    return k < length ? static_cast<uint8_t>(text[k]) : static_cast<uint8_t>('=');
  };
  size_t pos = 0;
  // Each pass consumes four positions even past the end, where at() supplies '='.
  while (pos < length) {
    const char c = text[pos];
    if (c == '\r' || c == '\n') {
      ++pos;
      continue;
    }
    const uint8_t c0 = at(pos), c1 = at(pos + 1), c2 = at(pos + 2), c3 = at(pos + 3);
    uint32_t v = (uint32_t{decode_[c0]} << 18) + (uint32_t{decode_[c1]} << 12);
    // Each group always yields its first byte; "TQ==" yields only 0x4D, because c2 is '=' and the
    // rest is skipped.
    out += static_cast<char>((v >> 16) & 0xFF);
    if (c2 != '=') {
      v += uint32_t{decode_[c2]} << 6;
      out += static_cast<char>((v >> 8) & 0xFF);
      if (c3 != '=') {
        v += decode_[c3];
        out += static_cast<char>(v & 0xFF);
      }
    }
    pos += 4;
  }
  return out;
}
