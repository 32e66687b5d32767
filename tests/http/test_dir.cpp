/*
 * Points the program paths at a fresh temporary folder for each test, and reads files whole.
 */
#include "test_dir.h"

#include <filesystem>

#include "platform/fs.h"
#include "shell/language.h"
#include "shell/log.h"
#include "shell/paths.h"

TestProgramDir::TestProgramDir() : dir_(temp_.Dir()) {
  std::filesystem::create_directories(temp_.path() / "config");
  InitPathsFrom(dir_ + "volan.exe");
  ResetLog();
  // Start-up always has a language before any request goes out.
  LoadLanguage("eng");
}

TestProgramDir::~TestProgramDir() = default;

std::string TestProgramDir::Log() const { return ReadWholeFile(LogFile()); }

std::string ReadWholeFile(const std::string& path, bool* exists) {
  auto bytes = platform::ReadFileBytes(path);
  // exists turns false when the file cannot be read; the returned text is then empty.
  if (exists) *exists = bytes.has_value();
  return bytes.value_or(std::string());
}
