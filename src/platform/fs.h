#pragma once
// File-system helpers over std::filesystem that take UTF-8 paths, so that
// Chinese folder names survive on Windows (where a narrow path would be read
// in the ANSI code page). Any thread.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The directory separator of this OS ('\\' on Windows, '/' on Linux).
char DirSeparator();

std::filesystem::path U8Path(std::string_view utf8);
std::string PathToUtf8(const std::filesystem::path& p);

[[nodiscard]] bool PathExists(std::string_view utf8);
[[nodiscard]] bool IsDirectory(std::string_view utf8);
[[nodiscard]] bool CreateDir(std::string_view utf8);  // one level, like CreateDirectoryW

// Whole-file helpers. Read returns nullopt when the file cannot be opened;
// reads stop at max_bytes.
std::optional<std::string> ReadFileBytes(std::string_view utf8,
                                         std::uintmax_t max_bytes = 256u << 20);
[[nodiscard]] bool WriteFileBytes(std::string_view utf8, std::string_view bytes);
[[nodiscard]] bool AppendFileBytes(std::string_view utf8, std::string_view bytes);

}  // namespace platform
