/*
 * Starts helper children one at a time. The PipeEnd overload forwards to the ChildStdio one, which
 * under a shared lock moves the current directory into the child's folder, checks the required
 * file, starts the command and moves back to ExeDir. Errors are kept per thread.
 */
#include "routing/run_process.h"

#include <fstream>
#include <mutex>

#include "platform/fs.h"
#include "platform/process_starter.h"
#include "shell/language.h"
#include "shell/log.h"
#include "shell/paths.h"

namespace {

// Allocated once and never freed, so the lock can still be used by starts made while the program
// ends.
std::mutex& g_startLock = *new std::mutex;
thread_local int t_lastError = 0;
constexpr int kFileNotFound = 2;  // ERROR_FILE_NOT_FOUND and ENOENT alike

bool Readable(const std::string& path) {
  std::ifstream f(platform::U8Path(path), std::ios::binary);
  return static_cast<bool>(f);
}

}  // namespace

platform::ChildProcess RunProcess(const std::string& commandLine, const std::string& folder,
                                  const platform::PipeEnd* in, const platform::PipeEnd* out,
                                  const platform::PipeEnd* err,
                                  const std::string& requiredFile) {
  return RunProcess(commandLine, folder, platform::ChildStdio{in, out, err}, requiredFile);
}

platform::ChildProcess RunProcess(const std::string& commandLine, const std::string& folder,
                                  const platform::ChildStdio& stdio,
                                  const std::string& requiredFile) {
  // The lock is held across the directory change and the start. The command line may name files
  // relative to that directory, and another start in between would move it.
  std::lock_guard<std::mutex> lock(g_startLock);
  const std::string dir = ExeDir() + folder + platform::DirSeparator();
  (void)platform::SetCurrentDir(dir);
  // Checked by full path: a folder that does not exist leaves the current
  // directory where it was, and a relative test would look in the wrong place.
  if (!Readable(dir + requiredFile)) {
    std::string text = GetLangText("msg_no_route_file");
    size_t mark = text.find('#');
    if (mark != std::string::npos) text.replace(mark, 1, requiredFile);
    WriteLog(text);
    (void)platform::SetCurrentDir(ExeDir());
    t_lastError = kFileNotFound;
    return {};
  }
  int error = 0;
  platform::ChildProcess child =
      platform::CurrentProcessStarter().Start(commandLine, stdio, &error);
  (void)platform::SetCurrentDir(ExeDir());
  // A successful start leaves t_lastError as it was, so its value only means something after a
  // failure.
  if (!child.Valid()) t_lastError = error;
  return child;
}

int RunProcessLastError() { return t_lastError; }
