#include "platform/process.h"

#include <windows.h>

#include <fstream>

#include "platform/fs.h"
#include "platform/win/wide.h"

namespace platform {

namespace {

// The creation time names the process; a recycled id has a later one.
bool CreationTime(HANDLE process, unsigned long long* out) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return false;
  *out = (static_cast<unsigned long long>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
  return true;
}

}  // namespace

bool RecordChild(const std::string& path, const ChildProcess& child) {
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(child.Id()));
  if (!h) return false;
  unsigned long long created = 0;
  const bool ok = CreationTime(h, &created);
  CloseHandle(h);
  if (!ok) return false;
  std::ofstream f(U8Path(path), std::ios::trunc);
  f << child.Id() << " " << created << "\n";
  return static_cast<bool>(f.flush());
}

bool EndRecordedChild(const std::string& path, int graceMs) {
  std::ifstream f(U8Path(path));
  long pid = 0;
  unsigned long long created = 0;
  const bool read = static_cast<bool>(f >> pid >> created);
  f.close();
  DeleteFileW(win::Widen(path).c_str());
  if (!read || pid <= 0) return false;
  // The handle pins the process: checked and ended as one.
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE,
                         static_cast<DWORD>(pid));
  if (!h) return false;
  unsigned long long now = 0;
  bool ended = false;
  if (CreationTime(h, &now) && now == created &&
      WaitForSingleObject(h, 0) == WAIT_TIMEOUT) {
    // Windows programs have no stop request here; the caller signals its
    // own (OpenVPN's exit event) before calling this, so give it the grace.
    if (WaitForSingleObject(h, static_cast<DWORD>(graceMs)) == WAIT_TIMEOUT) {
      TerminateProcess(h, 1);
      WaitForSingleObject(h, 5000);
    }
    ended = true;
  }
  CloseHandle(h);
  return ended;
}

void ForgetRecordedChild(const std::string& path) { DeleteFileW(win::Widen(path).c_str()); }

}  // namespace platform
