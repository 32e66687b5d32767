#pragma once
// Writes small zip archives for the tests, remembering where each record
// sits so a test can damage exactly one field.
#include <cstdint>
#include <string>
#include <vector>

namespace testzip {

struct File {
  std::string name;
  std::string data;
  bool deflate = false;
};

struct Archive {
  std::string bytes;
  std::vector<size_t> local;    // offset of each local header
  std::vector<size_t> central;  // offset of each central directory entry
  size_t end = 0;               // offset of the end record
};

// Raw deflate of `data` (stb_image_write's compressor, zlib wrapper removed).
std::string Deflate(const std::string& data);

Archive Build(const std::vector<File>& files, const std::string& comment = "");

void Put16(std::string& s, size_t at, uint16_t v);
void Put32(std::string& s, size_t at, uint32_t v);

// A PNG of the given RGBA pixels.
std::string Png(int w, int h, const std::vector<uint8_t>& rgba);

}  // namespace testzip
