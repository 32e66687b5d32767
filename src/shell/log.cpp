#include "shell/log.h"

#include <mutex>
#include <string>

#include "platform/fs.h"
#include "shell/paths.h"

namespace {
// One lock for every writer in the process.
std::mutex& LogLock() {
  static std::mutex& m = *new std::mutex;
  return m;
}

// The file ResetLog started; empty while no log has been started (e.g. the
// config folder could not be created), so nothing is written then.
std::string& StartedFile() {
  static std::string& file = *new std::string;
  return file;
}
}  // namespace

void ResetLog() {
  std::lock_guard<std::mutex> lock(LogLock());
  if (LogFile().empty()) return;
  StartedFile() = LogFile();
  // A log that cannot be written has nowhere to report it.
  (void)platform::WriteFileBytes(LogFile(), "\xEF\xBB\xBF");
}

void WriteLog(std::string_view text) {
  if (text.empty()) return;
  std::lock_guard<std::mutex> lock(LogLock());
  if (StartedFile().empty() || StartedFile() != LogFile()) return;
  std::string line(text);
  if (line.back() != '\n') line.push_back('\n');
  (void)platform::AppendFileBytes(LogFile(), line);
}
