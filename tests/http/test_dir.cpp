#include "test_dir.h"

#include <atomic>
#include <chrono>
#include <filesystem>

#include "platform/fs.h"
#include "shell/language.h"
#include "shell/log.h"
#include "shell/paths.h"

TestProgramDir::TestProgramDir() {
  static std::atomic<int> counter{0};
  auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  std::filesystem::path p = std::filesystem::temp_directory_path() /
                            ("volan-h2-" + std::to_string(stamp) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(p / "config");
  dir_ = platform::PathToUtf8(p) + platform::DirSeparator();
  InitPathsFrom(dir_ + "volan.exe");
  ResetLog();
  // Start-up always has a language before any request goes out.
  LoadLanguage("eng");
}

TestProgramDir::~TestProgramDir() {
  std::error_code ec;
  std::filesystem::remove_all(platform::U8Path(dir_), ec);
}

std::string TestProgramDir::Log() const { return ReadWholeFile(LogFile()); }

std::string ReadWholeFile(const std::string& path, bool* exists) {
  auto bytes = platform::ReadFileBytes(path);
  if (exists) *exists = bytes.has_value();
  return bytes.value_or(std::string());
}
