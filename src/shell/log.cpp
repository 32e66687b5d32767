#include "shell/log.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/fs.h"
#include "shell/paths.h"

namespace {
// One lock for every writer in the process.
std::mutex& LogLock() {
  static std::mutex m;
  return m;
}
}  // namespace

void ResetLog() {
  std::lock_guard<std::mutex> lock(LogLock());
  platform::WriteFileBytes(LogFile(), "\xEF\xBB\xBF");
}

void WriteLog(std::string_view text) {
  if (text.empty()) return;
  std::lock_guard<std::mutex> lock(LogLock());
  std::string line(text);
  if (line.back() != '\n') line.push_back('\n');
  if (LogFile().empty()) return;
  platform::AppendFileBytes(LogFile(), line);
}
