/*
 * Converts UTF-8 strings to paths through char8_t and back, and builds existence checks, one-level
 * directory creation and whole-file read, write and append on them; filesystem errors become false
 * or nullopt rather than exceptions.
 */
#include "platform/fs.h"

#include <fstream>
#include <system_error>

namespace platform {

std::filesystem::path U8Path(std::string_view utf8) {
  return std::filesystem::path(
      std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string PathToUtf8(const std::filesystem::path& p) {
  std::u8string s = p.u8string();
  return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

bool PathExists(std::string_view utf8) {
  std::error_code ec;
  return std::filesystem::exists(U8Path(utf8), ec);
}

bool IsDirectory(std::string_view utf8) {
  std::error_code ec;
  return std::filesystem::is_directory(U8Path(utf8), ec);
}

bool CreateDir(std::string_view utf8) {
  std::error_code ec;
  return std::filesystem::create_directory(U8Path(utf8), ec);
}

std::optional<std::string> ReadFileBytes(std::string_view utf8, std::uintmax_t max_bytes) {
  std::ifstream in(U8Path(utf8), std::ios::binary);
  if (!in) return std::nullopt;
  std::string out;
  char buf[65536];
  // Reads 64 KiB blocks until end of file or max_bytes, cutting the last block to the room left;
  // with a limit of 100000 the first 65536 bytes are kept whole and 34464 of the second block.
  while (out.size() < max_bytes && in.read(buf, sizeof buf).gcount() > 0) {
    std::uintmax_t room = max_bytes - out.size();
    out.append(buf, static_cast<size_t>(std::min<std::uintmax_t>(room, in.gcount())));
  }
  return out;
}

bool WriteFileBytes(std::string_view utf8, std::string_view bytes) {
  std::ofstream out(U8Path(utf8), std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Success needs both the write and the flush to leave the stream good.
  return static_cast<bool>(out.flush());
}

bool AppendFileBytes(std::string_view utf8, std::string_view bytes) {
  std::ofstream out(U8Path(utf8), std::ios::binary | std::ios::app);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

}  // namespace platform
