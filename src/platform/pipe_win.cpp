/*
 * Implements the pipe calls with Windows anonymous pipes. MakePipe creates both handles
 * inheritable, then strips inheritance from our end. Peek, read and write map Win32 failures
 * through StatusOf, where ERROR_BROKEN_PIPE and ERROR_NO_DATA mean the other end has gone.
 * WaitPipe is built on PeekPipe by polling.
 */
#include "platform/pipe.h"

#include <windows.h>

namespace platform {

namespace {

HANDLE H(const PipeEnd& end) { return reinterpret_cast<HANDLE>(end.Native()); }
std::intptr_t N(HANDLE h) { return reinterpret_cast<std::intptr_t>(h); }

PipeStatus StatusOf(DWORD err) {
  return (err == ERROR_BROKEN_PIPE || err == ERROR_NO_DATA) ? PipeStatus::Broken
                                                            : PipeStatus::Failed;
}

}  // namespace

void PipeEnd::Close() {
  if (native_ != kNone) {
    CloseHandle(reinterpret_cast<HANDLE>(native_));
    native_ = kNone;
  }
}

std::optional<Pipe> MakePipe(PipeUse use) {
  // bInheritHandle TRUE makes both new handles inheritable by children.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE r = nullptr, w = nullptr;
  if (!::CreatePipe(&r, &w, &sa, 0)) return std::nullopt;
  // Our own end must not leak into the child, or the child would keep the
  // pipe open against itself.
  HANDLE ours = use == PipeUse::ChildOutput ? r : w;
  if (!SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0)) {
    CloseHandle(r);
    CloseHandle(w);
    return std::nullopt;
  }
  return Pipe{PipeEnd(N(r)), PipeEnd(N(w))};
}

PeekResult PeekPipe(const PipeEnd& end, char* buf, std::size_t cap) {
  PeekResult res;
  if (!end.Valid()) return res;
  DWORD copied = 0, avail = 0;
  if (!PeekNamedPipe(H(end), cap ? buf : nullptr, static_cast<DWORD>(cap), &copied, &avail,
                     nullptr)) {
    res.status = StatusOf(GetLastError());
    return res;
  }
  res.status = PipeStatus::Ok;
  res.copied = copied;
  res.available = avail;
  return res;
}

PipeStatus ReadPipe(const PipeEnd& end, char* buf, std::size_t cap, std::size_t* got) {
  *got = 0;
  if (!end.Valid() || cap == 0) return PipeStatus::Failed;
  // A successful zero-byte read is retried, so Ok always comes with at least one byte.
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(H(end), buf, static_cast<DWORD>(cap), &n, nullptr))
      return StatusOf(GetLastError());
    if (n > 0) {
      *got = n;
      return PipeStatus::Ok;
    }
  }
}

PipeStatus WritePipe(const PipeEnd& end, std::string_view bytes) {
  if (!end.Valid()) return PipeStatus::Failed;
  while (!bytes.empty()) {
    DWORD n = 0;
    if (!WriteFile(H(end), bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr))
      return StatusOf(GetLastError());
    // A partial write continues with the remaining bytes.
    bytes.remove_prefix(n);
  }
  return PipeStatus::Ok;
}

bool WaitPipe(const PipeEnd& end, int timeout_ms) {
  // Anonymous pipes cannot be waited on: peek every 10 ms.
  DWORD start = GetTickCount();
  for (;;) {
    PeekResult r = PeekPipe(end, nullptr, 0);
    // A failure also ends the wait, so the caller's next PeekPipe reports it.
    if (r.status != PipeStatus::Ok || r.available > 0) return true;
    // Unsigned subtraction keeps the elapsed time right across GetTickCount's wraparound.
    if (timeout_ms >= 0 && GetTickCount() - start >= static_cast<DWORD>(timeout_ms)) return false;
    Sleep(10);
  }
}

}  // namespace platform
