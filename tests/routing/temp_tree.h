#pragma once
// A throw-away program folder for tests: a fresh directory under the system's
// temporary folder, made the program's ExeDir, removed again at the end.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/fs.h"
#include "platform/process.h"
#include "shell/log.h"
#include "shell/paths.h"

class TempTree {
 public:
  TempTree() {
    static std::atomic<int> counter{0};
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    root_ = std::filesystem::temp_directory_path() /
            ("volan_t_" + std::to_string(stamp) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(root_);
    dir_ = platform::PathToUtf8(root_) + platform::DirSeparator();
    InitPathsFrom(dir_ + "volan.exe");
    ResetLog();
  }
  ~TempTree() {
    platform::SetCurrentDir(platform::PathToUtf8(std::filesystem::temp_directory_path()));
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  // ExeDir, ending in the separator.
  const std::string& Dir() const { return dir_; }
  std::string Path(const std::string& rel) const { return dir_ + rel; }
  void Write(const std::string& rel, const std::string& bytes) const {
    std::filesystem::path p = platform::U8Path(dir_ + rel);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& rel) const {
    return platform::ReadFileBytes(dir_ + rel).value_or("<missing>");
  }

 private:
  std::filesystem::path root_;
  std::string dir_;
};
