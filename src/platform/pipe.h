#pragma once
// Anonymous pipes between this program and the children it starts.
//
// Windows: CreatePipe handles. Linux: a connected pair of stream sockets, so
// that waiting bytes can be looked at without taking them (as PeekNamedPipe
// allows), or, for PipeUse::ChildTerminal, a pseudo-terminal whose slave is
// the child's standard input (programs that prompt for secrets refuse to do
// so through a plain pipe).
//
// Threads: any. One PipeEnd must not be closed by one thread while another
// thread reads or writes it; reading on one thread and writing the other end
// on another is fine.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// One end of a pipe. Move-only; closes itself when destroyed.
class PipeEnd {
 public:
  static constexpr std::intptr_t kNone = -1;

  PipeEnd() = default;
  explicit PipeEnd(std::intptr_t native) : native_(native) {}
  PipeEnd(PipeEnd&& other) noexcept : native_(other.native_) { other.native_ = kNone; }
  PipeEnd& operator=(PipeEnd&& other) noexcept;
  PipeEnd(const PipeEnd&) = delete;
  PipeEnd& operator=(const PipeEnd&) = delete;
  ~PipeEnd() { Close(); }

  [[nodiscard]] bool Valid() const { return native_ != kNone; }
  // HANDLE on Windows, file descriptor on Linux.
  std::intptr_t Native() const { return native_; }
  void Close();

 private:
  std::intptr_t native_ = kNone;
};

enum class PipeUse {
  ChildOutput,    // the child writes (standard output/error), we read
  ChildInput,     // the child reads (standard input), we write
  ChildTerminal,  // as ChildInput, but the child's end is a terminal where the
                  // OS has them (Linux: a pty without echo, CR ignored so
                  // that "text\r\n" arrives as one line); Windows: a pipe
};

struct Pipe {
  PipeEnd read;   // ChildOutput: ours; otherwise the child's
  PipeEnd write;  // ChildOutput: the child's; otherwise ours
};

// Creates a pipe. The child's end is inheritable by the next child started;
// our end is not. nullopt when the OS refuses.
std::optional<Pipe> MakePipe(PipeUse use);

enum class PipeStatus {
  Ok,
  Broken,  // the other end is closed and nothing is left to read (ERROR_BROKEN_PIPE)
  Failed,  // any other failure
};

struct PeekResult {
  PipeStatus status = PipeStatus::Failed;
  std::size_t copied = 0;     // bytes copied into the buffer
  std::size_t available = 0;  // bytes waiting in total
};

// Copies up to `cap` waiting bytes into `buf` (may be null when cap is 0)
// without taking them. Never blocks.
PeekResult PeekPipe(const PipeEnd& end, char* buf, std::size_t cap);

// Reads up to `cap` bytes; blocks until at least one byte arrived. Sets *got.
PipeStatus ReadPipe(const PipeEnd& end, char* buf, std::size_t cap, std::size_t* got);

// Writes all bytes (blocking). Broken when the reader has gone.
PipeStatus WritePipe(const PipeEnd& end, std::string_view bytes);

// Blocks until bytes wait or the other end is closed, at most timeout_ms
// (negative: no limit). True when a PeekPipe now has something to say.
// Linux waits in the kernel; Windows has no wait for anonymous pipes and
// peeks every 10 ms.
[[nodiscard]] bool WaitPipe(const PipeEnd& end, int timeout_ms);

}  // namespace platform
