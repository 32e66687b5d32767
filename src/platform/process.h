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
  // Linux: handed to the child as its descriptor 3. Windows: ignored.
  const PipeEnd* fd3 = nullptr;
  // The child ends when this program ends in any way, a crash included.
  // Linux: it receives SIGTERM when the thread that started it ends
  // (PR_SET_PDEATHSIG); so only a thread that outlives the child (the one
  // that waits for it) may ask for this. Windows: it starts suspended and
  // runs only once it is in a job object that ends its processes (the
  // child and what it starts) when this process ends.
  bool endWithStarter = false;
};

// Starts `commandLine` hidden (no window), in the current directory, with the
// given standard handles. The command line is split the Windows way (blanks
// separate, double quotes group); on Linux it never passes through a shell and
// a program named without a '/' is looked for in the current directory first,
// then in PATH. The child starts a new session (Linux) and inherits no other
// descriptor (but fd3). On failure returns an invalid ChildProcess and sets *error to
// the OS error number.
ChildProcess StartHiddenChild(const std::string& commandLine, const ChildStdio& stdio,
                              int* error);

// A record, in the file `path`, of a child this program started and has not
// collected yet, so that a later run can end it should this one die first.
// It names the process by id and start time (and, on Linux, the boot), so a
// process that got a recycled id never matches. False when it could not be
// written.
bool RecordChild(const std::string& path, const ChildProcess& child);
// Ends the process a record names, if that very process still runs: asks it
// to end (Linux: SIGTERM), and ends it at once after graceMs. Then removes
// the record. True when such a process was found.
bool EndRecordedChild(const std::string& path, int graceMs);
// Removes the record (the child was collected).
void ForgetRecordedChild(const std::string& path);

// Splits a command line the way the Windows C runtime does (blanks separate;
// "..." groups; backslashes before a quote escape it). Used on Linux.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

[[nodiscard]] bool SetCurrentDir(const std::string& utf8);
std::string CurrentDir();  // no trailing separator

}  // namespace platform
