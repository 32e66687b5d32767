#pragma once
// A throw-away program folder for tests: a fresh directory under the system's
// temporary folder, made the program's ExeDir, removed again at the end.
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/fs.h"
#include "platform/process.h"
#include "shell/log.h"
#include "shell/paths.h"
#include "temp_dir.h"

class TempTree {
 public:
  TempTree() : dir_(temp_.Dir()) {
    InitPathsFrom(dir_ + "volan.exe");
    ResetLog();
  }
  // Leaves the folder first, so that TempDir can remove it.
  ~TempTree() {
    (void)platform::SetCurrentDir(platform::PathToUtf8(std::filesystem::temp_directory_path()));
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
  TempDir temp_;
  std::string dir_;
};
