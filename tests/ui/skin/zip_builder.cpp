/*
 * Builds zip archives and PNGs in memory for the tests. Build writes each file's local header and
 * data straight into the archive. At the same time it collects the matching central directory
 * entries in a separate string, then appends that directory and the end record. It records the
 * offset of every record in the Archive it returns. Deflate and Png both wrap stb_image_write and
 * free the buffers it allocates.
 */
#include "zip_builder.h"

#include <cstdlib>

#include "ui/skin/zip_reader.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace testzip {
namespace {

// Little-endian, as zip stores every integer.
void Add16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}
void Add32(std::string& s, uint32_t v) {
  Add16(s, static_cast<uint16_t>(v & 0xFFFF));
  Add16(s, static_cast<uint16_t>(v >> 16));
}

}  // namespace

// Overwrites bytes already present instead of appending, so a test can damage one field of a built
// archive.
void Put16(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}
void Put32(std::string& s, size_t at, uint32_t v) {
  Put16(s, at, static_cast<uint16_t>(v & 0xFFFF));
  Put16(s, at + 2, static_cast<uint16_t>(v >> 16));
}

std::string Deflate(const std::string& data) {
  int len = 0;
  // Copied because the compressor takes a non-const pointer.
  std::string copy = data;
  unsigned char* z = stbi_zlib_compress(reinterpret_cast<unsigned char*>(copy.data()),
                                        static_cast<int>(copy.size()), &len, 8);
  // Starts 2 bytes in to skip the zlib header and drops 6 bytes in all: that header plus the
  // 4-byte Adler-32 trailer. What is left is the raw deflate stream that zip stores.
  std::string out(reinterpret_cast<char*>(z) + 2, static_cast<size_t>(len) - 6);
  STBIW_FREE(z);
  return out;
}

Archive Build(const std::vector<File>& files, const std::string& comment) {
  Archive a;
  std::string dir;
  for (const File& f : files) {
    const std::string body = f.deflate ? Deflate(f.data) : f.data;
    // The CRC is taken over the uncompressed data, as zip requires.
    const uint32_t crc = ui::Crc32(f.data);
    const uint16_t method = f.deflate ? 8 : 0;
    a.local.push_back(a.bytes.size());
    // Directory offsets are measured within dir until dir's start in the archive is known; they
    // are shifted after the loop.
    a.central.push_back(dir.size());  // relative for now
    std::string& s = a.bytes;
    // Local header: signature, version 20, flags 0, method, zero time and date, CRC, compressed
    // then uncompressed size, name length and no extra field.
    Add32(s, 0x04034b50);
    Add16(s, 20);
    Add16(s, 0);
    Add16(s, method);
    Add32(s, 0);
    Add32(s, crc);
    Add32(s, static_cast<uint32_t>(body.size()));
    Add32(s, static_cast<uint32_t>(f.data.size()));
    Add16(s, static_cast<uint16_t>(f.name.size()));
    Add16(s, 0);
    s += f.name;
    s += body;

    // Central entry: signature, version made by and needed, flags, method, zero time, CRC, both
    // sizes, name length, then zero extra length, comment length, disk, internal and external
    // attributes, then the local header offset.
    Add32(dir, 0x02014b50);
    Add16(dir, 20);
    Add16(dir, 20);
    Add16(dir, 0);
    Add16(dir, method);
    Add32(dir, 0);
    Add32(dir, crc);
    Add32(dir, static_cast<uint32_t>(body.size()));
    Add32(dir, static_cast<uint32_t>(f.data.size()));
    Add16(dir, static_cast<uint16_t>(f.name.size()));
    Add16(dir, 0);
    Add16(dir, 0);
    Add16(dir, 0);
    Add16(dir, 0);
    Add32(dir, 0);
    Add32(dir, static_cast<uint32_t>(a.local.back()));
    dir += f.name;
  }
  const size_t dirAt = a.bytes.size();
  for (size_t& c : a.central) c += dirAt;
  a.bytes += dir;
  a.end = a.bytes.size();
  // End record: two zero disk numbers, entries on this disk and in total, directory size,
  // directory offset, then comment length and text.
  Add32(a.bytes, 0x06054b50);
  Add16(a.bytes, 0);
  Add16(a.bytes, 0);
  Add16(a.bytes, static_cast<uint16_t>(files.size()));
  Add16(a.bytes, static_cast<uint16_t>(files.size()));
  Add32(a.bytes, static_cast<uint32_t>(dir.size()));
  Add32(a.bytes, static_cast<uint32_t>(dirAt));
  Add16(a.bytes, static_cast<uint16_t>(comment.size()));
  a.bytes += comment;
  return a;
}

std::string Png(int w, int h, const std::vector<uint8_t>& rgba) {
  int len = 0;
  // The row stride is w * 4 bytes, so rgba must hold w * h * 4 bytes.
  unsigned char* p = stbi_write_png_to_mem(rgba.data(), w * 4, w, h, 4, &len);
  std::string out(reinterpret_cast<char*>(p), static_cast<size_t>(len));
  STBIW_FREE(p);
  return out;
}

}  // namespace testzip
