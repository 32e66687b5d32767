#pragma once
// A fresh folder under the system temp folder, removed with everything in it
// when the test ends. UTF-8 paths ending in the OS separator. Test thread only.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/fs.h"
#include "platform/text.h"

class TempDir {
 public:
  TempDir() {
    static std::atomic<int> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = std::filesystem::temp_directory_path() /
            ("volan-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder, ending in the separator.
  std::string Dir() const { return platform::PathToUtf8(path_) + platform::DirSeparator(); }
  std::string File(std::string_view name) const { return Dir() + std::string(name); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// UTF-8 text as the bytes of a UTF-16LE file with BOM, the form the Windows
// profile functions read as Unicode.
inline std::string Utf16LeFileBytes(std::string_view utf8) {
  std::string out = "\xFF\xFE";
  for (char16_t u : platform::Utf8ToUtf16(utf8)) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return out;
}
