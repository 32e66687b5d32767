/*
 * Parses a zip archive held in memory and hands out its entries' bytes. Open finds the end record,
 * walks the central directory into a list of entries, and keeps the archive bytes only when every
 * entry parsed. Find looks names up in that list, and Read goes from an entry to its local header
 * and data, then unpacks the data and checks its CRC. Each offset taken from the archive is
 * checked with Inside before it is read. After Open, the reader holds only the data and entry
 * list, which Read and Find never change, and the CRC table is built once.
 */
#include "ui/skin/zip_reader.h"

#include <array>

#include "ui/skin/zip_inflate.h"

namespace ui {
namespace {

constexpr uint32_t kEndSig = 0x06054b50;
constexpr uint32_t kCentralSig = 0x02014b50;
constexpr uint32_t kLocalSig = 0x04034b50;
// These are the fixed-size parts of the end record, a central directory entry and a local header;
// the variable-length name, extra field and comment follow them.
constexpr size_t kEndSize = 22;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;
// This is the largest value the end record's 16-bit comment length can hold, so it bounds how far
// back from the end the search for the record must go.
constexpr size_t kMaxComment = 0xFFFF;

// The value is read little-endian with no bounds check, so the caller must first make sure both
// bytes lie inside `d`, as each caller does with Inside or with the size test before the
// end-record search.
uint16_t Le16(const std::string& d, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(d[at]) |
                               (static_cast<uint8_t>(d[at + 1]) << 8));
}

uint32_t Le32(const std::string& d, size_t at) {
  return static_cast<uint32_t>(Le16(d, at)) | (static_cast<uint32_t>(Le16(d, at + 2)) << 16);
}

// True when [at, at + len) lies inside a buffer of `size` bytes, without overflow.
bool Inside(size_t size, size_t at, size_t len) { return at <= size && len <= size - at; }

// Only ASCII letters are folded, so the bytes of a non-ASCII UTF-8 name are compared unchanged.
char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Normalised(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

bool SameFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

// The table has one entry per byte value and is built on first use. A function-local static is
// initialised only once even when several threads ask at the same time, so Crc32 needs no lock.
const std::array<uint32_t, 256>& CrcTable() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  return table;
}

}  // namespace

uint32_t Crc32(std::string_view bytes) {
  const auto& table = CrcTable();
  uint32_t c = 0xFFFFFFFFu;
  // Each input byte is folded in with one table lookup. The register starts at all ones and is
  // inverted at the end.
  for (char ch : bytes) c = table[(c ^ static_cast<uint8_t>(ch)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// Both members are cleared first, and data_ is only given the bytes once every entry has parsed,
// so a failed Open leaves the reader empty.
bool ZipReader::Open(std::string bytes, std::string* error) {
  data_.clear();
  entries_.clear();
  auto fail = [&](std::string why) {
    entries_.clear();
    if (error) *error = "zip: " + why;
    return false;
  };
  const std::string& d = bytes;
  if (d.size() < kEndSize) return fail("too short for an archive");

  // The end record sits in the last 22 bytes plus at most a 64 KiB comment;
  // take the last signature whose comment length reaches the end exactly.
  size_t end = std::string::npos;
  const size_t lowest = d.size() > kEndSize + kMaxComment ? d.size() - kEndSize - kMaxComment : 0;
  // The scan runs from the last possible position downward. In a 100-byte archive with no comment,
  // the first position tried is 78, which is 100 - 22. In a 70,000-byte archive it stops at 4,443,
  // which is 70,000 - 22 - 65,535.
  for (size_t at = d.size() - kEndSize + 1; at-- > lowest;) {
    // A position counts only when the record's comment length, read at offset 20, ends exactly at
    // the archive's end. That rejects signature bytes that happen to sit inside a comment or
    // inside file data.
    if (Le32(d, at) == kEndSig && at + kEndSize + Le16(d, at + 20) == d.size()) {
      end = at;
      break;
    }
  }
  if (end == std::string::npos) return fail("no end-of-directory record (truncated?)");

  const uint16_t disk = Le16(d, end + 4);
  const uint16_t dirDisk = Le16(d, end + 6);
  const uint16_t countHere = Le16(d, end + 8);
  const uint16_t count = Le16(d, end + 10);
  const uint32_t dirSize = Le32(d, end + 12);
  const uint32_t dirOffset = Le32(d, end + 16);
  if (disk != 0 || dirDisk != 0 || countHere != count) return fail("split archives not supported");
  if (dirOffset == 0xFFFFFFFFu || dirSize == 0xFFFFFFFFu || count == 0xFFFF)
    return fail("zip64 archives not supported");
  // The directory must lie wholly before the end record, so every later test against dirEnd also
  // keeps reads inside `d`.
  if (!Inside(end, dirOffset, dirSize)) return fail("central directory outside the archive");

  size_t at = dirOffset;
  const size_t dirEnd = static_cast<size_t>(dirOffset) + dirSize;
  entries_.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    if (!Inside(dirEnd, at, kCentralSize) || Le32(d, at) != kCentralSig)
      return fail("central directory entry " + std::to_string(i) + " damaged");
    ZipEntry e;
    e.flags = Le16(d, at + 8);
    e.method = Le16(d, at + 10);
    e.crc32 = Le32(d, at + 16);
    e.compressedSize = Le32(d, at + 20);
    e.size = Le32(d, at + 24);
    const size_t nameLen = Le16(d, at + 28);
    const size_t extraLen = Le16(d, at + 30);
    const size_t commentLen = Le16(d, at + 32);
    // The local header offset is not checked here; Read checks it against the buffer before using
    // it.
    e.localHeaderOffset = Le32(d, at + 42);
    const size_t varLen = nameLen + extraLen + commentLen;
    if (!Inside(dirEnd, at + kCentralSize, varLen))
      return fail("central directory entry " + std::to_string(i) + " runs past the directory");
    // Backslashes become '/' once here, so Find only ever compares names in one form.
    e.name = Normalised(std::string_view(d).substr(at + kCentralSize, nameLen));
    if (e.name.empty()) return fail("entry " + std::to_string(i) + " has no name");
    at += kCentralSize + varLen;
    entries_.push_back(std::move(e));
  }
  data_ = std::move(bytes);
  return true;
}

// The search takes two linear passes. An exact match wins, and only then is the first case-folded
// match in directory order taken. With entries "OK.xml" and "ok.xml", asking for "ok.xml" gets the
// second.
const ZipEntry* ZipReader::Find(std::string_view name) const {
  const std::string want = Normalised(name);
  for (const ZipEntry& e : entries_)
    if (e.name == want) return &e;
  for (const ZipEntry& e : entries_)
    if (SameFolded(e.name, want)) return &e;
  return nullptr;
}

std::optional<std::string> ZipReader::Read(std::string_view name, std::string* error) const {
  const ZipEntry* e = Find(name);
  if (!e) {
    if (error) *error = "zip: no entry \"" + std::string(name) + "\"";
    return std::nullopt;
  }
  return Read(*e, error);
}

std::optional<std::string> ZipReader::Read(const ZipEntry& e, std::string* error) const {
  auto fail = [&](const std::string& why) -> std::optional<std::string> {
    if (error) *error = "zip: \"" + e.name + "\": " + why;
    return std::nullopt;
  };
  if (e.flags & 0x0001) return fail("encrypted entries not supported");
  // Sizes are bounded before any buffer is made, so a directory claiming a huge entry fails at
  // once.
  if (e.size > kMaxEntrySize || e.compressedSize > kMaxEntrySize) return fail("entry too large");
  const std::string& d = data_;
  const size_t at = e.localHeaderOffset;
  if (!Inside(d.size(), at, kLocalSize) || Le32(d, at) != kLocalSig)
    return fail("local header damaged");
  // The local header repeats name and extra field with their own lengths;
  // sizes and CRC come from the central directory (they may be deferred to a
  // data descriptor here).
  const size_t dataAt = at + kLocalSize + Le16(d, at + 26) + Le16(d, at + 28);
  if (!Inside(d.size(), dataAt, e.compressedSize)) return fail("data runs past the archive");
  const std::string_view raw = std::string_view(d).substr(dataAt, e.compressedSize);

  std::optional<std::string> out;
  std::string why;
  switch (e.method) {
    case 0:
      // A stored entry is copied as is, so its two sizes must agree.
      if (e.compressedSize != e.size) return fail("stored entry with differing sizes");
      out.emplace(raw);
      break;
    case 8:
      // The inflater is given the directory's uncompressed size, so a stream that decodes to more
      // or fewer bytes is refused.
      out = InflateRaw(raw, e.size, &why);
      if (!out) return fail(why);
      break;
    default:
      return fail("compression method " + std::to_string(e.method) + " not supported");
  }
  // The CRC is taken over the final bytes, so it covers stored and deflated entries alike.
  if (Crc32(*out) != e.crc32) return fail("CRC mismatch");
  return out;
}

}  // namespace ui
