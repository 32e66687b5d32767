#pragma once
// Base64 with the standard alphabet, as the stored password and the sign-in
// request use it: CR LF after every 19th full group, and a lenient decoder
// that never fails. Holds only its tables, so any thread may use its own
// instance.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class Base64 {
 public:
  Base64();
  virtual ~Base64() = default;

  // Bytes -> text. A line break follows every 76 characters of full groups;
  // the padded last group never gets one.
  std::string Encode(const void* data, size_t count) const;
  std::string Encode(std::string_view bytes) const { return Encode(bytes.data(), bytes.size()); }

  // Text -> bytes. CR and LF between groups are skipped; characters outside
  // the alphabet are not rejected (they decode to garbage, never a crash).
  std::string Decode(const char* text, size_t length) const;
  std::string Decode(std::string_view text) const { return Decode(text.data(), text.size()); }

 private:
  const char* alphabet_;
  uint8_t decode_[256];
};
