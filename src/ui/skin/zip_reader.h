#pragma once
// Reads a zip archive held in memory: the end record, the central directory
// and each entry's local header, every offset checked against the buffer.
// Stored and deflated entries only, each checked against its CRC-32; no
// zip64, encryption or split archives (the skin package needs none of them).
// Threads: Open on one thread; once open, the const members may be called
// from any thread at the same time.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

struct ZipEntry {
  std::string name;  // as stored, '/' separated
  uint16_t method = 0;
  uint16_t flags = 0;
  uint32_t crc32 = 0;
  uint32_t compressedSize = 0;
  uint32_t size = 0;
  uint32_t localHeaderOffset = 0;
};

class ZipReader {
 public:
  // Largest entry we agree to unpack; the skin's files are far smaller.
  static constexpr uint32_t kMaxEntrySize = 64u << 20;

  // Parses the directory of `bytes`. On failure the reader is left empty,
  // false is returned and *error (when given) says what is wrong.
  bool Open(std::string bytes, std::string* error);

  const std::vector<ZipEntry>& Entries() const { return entries_; }

  // Looks up a name; '\\' counts as '/', and when no exact match exists the
  // first ASCII case-insensitive one is taken (the package is read the way
  // the Windows file system would find a file).
  const ZipEntry* Find(std::string_view name) const;

  // The entry's bytes, or nullopt with *error set.
  std::optional<std::string> Read(const ZipEntry& entry, std::string* error) const;
  std::optional<std::string> Read(std::string_view name, std::string* error) const;

 private:
  std::string data_;
  std::vector<ZipEntry> entries_;
};

// CRC-32 (IEEE, as zip uses it) of `bytes`.
uint32_t Crc32(std::string_view bytes);

}  // namespace ui
