#pragma once
// Child processes and the process's current directory.
//
// Threads: StartHiddenChild and the current-directory calls may be called from
// any thread, but the current directory is process-wide: callers that change
// it serialise themselves (RunProcess does). One ChildProcess is waited on by
// one thread at a time; SendTerminate/Kill may come from another thread while
// it waits.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pipe.h"

namespace platform {

// A started child. Move-only. Destroying or releasing it does not stop the
// child: it runs on, and its exit is collected so no zombie is left (Linux).
class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(std::intptr_t handle, long id) : handle_(handle), id_(id) {}
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() { Release(); }

  [[nodiscard]] bool Valid() const { return handle_ != PipeEnd::kNone; }
  [[nodiscard]] long Id() const { return id_; }

  // Waits at most timeout_ms (negative: no limit) for the child to end; its
  // exit code, or nullopt while it still runs. Linux: a child ended by a
  // signal gives 128 + the signal number. Once it has ended, later calls
  // return the same code at once.
  std::optional<int> Wait(int timeout_ms);

  // Asks the child to end. Linux: SIGTERM. Windows has no such request
  // (programs there watch a named event): returns false.
  [[nodiscard]] bool SendTerminate();
  // Ends the child at once (SIGKILL / TerminateProcess).
  [[nodiscard]] bool Kill();

  // Gives up the handle; the child runs on.
  void Release();

 private:
  std::intptr_t handle_ = PipeEnd::kNone;  // HANDLE / pidfd
  long id_ = 0;
  std::optional<int> exitCode_;
};

// Standard handles for a child; null members give the child no handle
// (Linux: /dev/null).
struct ChildStdio {
  const PipeEnd* in = nullptr;
  const PipeEnd* out = nullptr;
  const PipeEnd* err = nullptr;
};

// Starts `commandLine` hidden (no window), in the current directory, with the
// given standard handles. The command line is split the Windows way (blanks
// separate, double quotes group); on Linux it never passes through a shell and
// a program named without a '/' is looked for in the current directory first,
// then in PATH. The child starts a new session (Linux) and inherits no other
// descriptor. On failure returns an invalid ChildProcess and sets *error to
// the OS error number.
ChildProcess StartHiddenChild(const std::string& commandLine, const ChildStdio& stdio,
                              int* error);

// Splits a command line the way the Windows C runtime does (blanks separate;
// "..." groups; backslashes before a quote escape it). Used on Linux.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

[[nodiscard]] bool SetCurrentDir(const std::string& utf8);
std::string CurrentDir();  // no trailing separator

}  // namespace platform
