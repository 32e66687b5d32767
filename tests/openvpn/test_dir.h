#pragma once
// A fresh program folder under the system temp folder for one test, removed
// with everything in it afterwards. Paths are UTF-8 and end in the separator.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/fs.h"

class TestDir {
 public:
  TestDir() {
    static std::atomic<int> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = std::filesystem::temp_directory_path() /
            ("volan-ovpn-" + std::to_string(stamp) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~TestDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TestDir(const TestDir&) = delete;
  TestDir& operator=(const TestDir&) = delete;

  std::string Dir() const { return platform::PathToUtf8(path_) + platform::DirSeparator(); }
  std::string File(std::string_view name) const { return Dir() + std::string(name); }

 private:
  std::filesystem::path path_;
};
