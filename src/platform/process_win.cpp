#include "platform/process.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/win/wide.h"

namespace platform {

namespace {
HANDLE H(std::intptr_t v) { return reinterpret_cast<HANDLE>(v); }
HANDLE StdHandle(const PipeEnd* e) {
  return e && e->Valid() ? reinterpret_cast<HANDLE>(e->Native()) : nullptr;
}
}  // namespace

std::optional<int> ChildProcess::Wait(int timeout_ms) {
  if (exitCode_) return exitCode_;
  if (!Valid()) return std::nullopt;
  DWORD w = WaitForSingleObject(H(handle_), timeout_ms < 0 ? INFINITE : DWORD(timeout_ms));
  if (w != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  exitCode_ = GetExitCodeProcess(H(handle_), &code) ? static_cast<int>(code) : -1;
  return exitCode_;
}

bool ChildProcess::SendTerminate() { return false; }

bool ChildProcess::Kill() {
  return Valid() && !exitCode_ && TerminateProcess(H(handle_), 1);
}

void ChildProcess::Release() {
  if (!Valid()) return;
  CloseHandle(H(handle_));
  handle_ = PipeEnd::kNone;
  id_ = 0;
  exitCode_.reset();
}

namespace {

// Limits what a child inherits to its own standard handles
// (PROC_THREAD_ATTRIBUTE_HANDLE_LIST), so that pipes made at the same time
// for another child never leak into this one. Looked up at run time: systems
// before Vista lack it and inherit every inheritable handle.
class HandleList {
 public:
  explicit HandleList(const std::vector<HANDLE>& handles) : handles_(handles) {
    HMODULE k = GetModuleHandleW(L"kernel32.dll");
    if (!k || handles_.empty()) return;
    auto init = reinterpret_cast<InitFn>(
        reinterpret_cast<void*>(GetProcAddress(k, "InitializeProcThreadAttributeList")));
    auto update = reinterpret_cast<UpdateFn>(
        reinterpret_cast<void*>(GetProcAddress(k, "UpdateProcThreadAttribute")));
    del_ = reinterpret_cast<DeleteFn>(
        reinterpret_cast<void*>(GetProcAddress(k, "DeleteProcThreadAttributeList")));
    if (!init || !update || !del_) return;
    SIZE_T size = 0;
    init(nullptr, 1, 0, &size);
    buf_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buf_.data());
    if (!init(list, 1, 0, &size)) return;
    if (!update(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
      del_(list);
      return;
    }
    list_ = list;
  }
  ~HandleList() {
    if (list_) del_(list_);
  }
  LPPROC_THREAD_ATTRIBUTE_LIST Get() const { return list_; }

 private:
  using InitFn = BOOL(WINAPI*)(LPPROC_THREAD_ATTRIBUTE_LIST, DWORD, DWORD, PSIZE_T);
  using UpdateFn = BOOL(WINAPI*)(LPPROC_THREAD_ATTRIBUTE_LIST, DWORD, DWORD_PTR, PVOID, SIZE_T,
                                 PVOID, PSIZE_T);
  using DeleteFn = VOID(WINAPI*)(LPPROC_THREAD_ATTRIBUTE_LIST);
  std::vector<HANDLE> handles_;
  std::vector<char> buf_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
  DeleteFn del_ = nullptr;
};

// The job that ties children to this process: when the process ends in any
// way, the system closes its last handle to the job, and that ends every
// process in it. Made on first use and never closed; null when the system
// refuses (then only the child record of the next start ends a leftover).
HANDLE ChildJob() {
  static const HANDLE job = [] {
    HANDLE j = CreateJobObjectW(nullptr, nullptr);  // not inheritable
    if (!j) return HANDLE(nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(j, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
      CloseHandle(j);
      return HANDLE(nullptr);
    }
    return j;
  }();
  return job;
}

}  // namespace

ChildProcess StartHiddenChild(const std::string& commandLine, const ChildStdio& stdio,
                              int* error) {
  *error = 0;
  STARTUPINFOEXW si{};
  GetStartupInfoW(&si.StartupInfo);
  si.StartupInfo.cb = sizeof si.StartupInfo;
  si.StartupInfo.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
  si.StartupInfo.wShowWindow = SW_HIDE;
  si.StartupInfo.hStdInput = StdHandle(stdio.in);
  si.StartupInfo.hStdOutput = StdHandle(stdio.out);
  si.StartupInfo.hStdError = StdHandle(stdio.err);
  std::vector<HANDLE> inherit;
  for (HANDLE h : {si.StartupInfo.hStdInput, si.StartupInfo.hStdOutput, si.StartupInfo.hStdError})
    if (h && std::find(inherit.begin(), inherit.end(), h) == inherit.end()) inherit.push_back(h);
  HandleList list(inherit);
  DWORD flags = 0;
  // A child tied to us starts suspended and runs only once it is in the
  // job: so whatever it starts itself is in the job too, and there is no
  // moment in which our end would leave it running.
  HANDLE job = stdio.endWithStarter ? ChildJob() : nullptr;
  if (job) flags |= CREATE_SUSPENDED;
  if (list.Get()) {
    si.StartupInfo.cb = sizeof si;
    si.lpAttributeList = list.Get();
    flags = EXTENDED_STARTUPINFO_PRESENT;
  }
  std::wstring cmd = win::Widen(commandLine);
  std::vector<wchar_t> buf(cmd.begin(), cmd.end());
  buf.push_back(L'\0');
  PROCESS_INFORMATION pi{};
  // A child given no handles needs to inherit nothing.
  BOOL inheritHandles = inherit.empty() ? FALSE : TRUE;
  if (!CreateProcessW(nullptr, buf.data(), nullptr, nullptr, inheritHandles, flags, nullptr,
                      nullptr, &si.StartupInfo, &pi)) {
    *error = static_cast<int>(GetLastError());
    return {};
  }
  if (job) {
    // Refused when this process sits in a job that allows no nested one
    // (before Windows 8): the child then runs untied, as it would have
    // anyway, and the record covers it.
    (void)AssignProcessToJobObject(job, pi.hProcess);
    if (ResumeThread(pi.hThread) == DWORD(-1)) {
      *error = static_cast<int>(GetLastError());
      TerminateProcess(pi.hProcess, 1);
      CloseHandle(pi.hThread);
      CloseHandle(pi.hProcess);
      return {};
    }
  }
  CloseHandle(pi.hThread);
  return ChildProcess(reinterpret_cast<std::intptr_t>(pi.hProcess),
                      static_cast<long>(pi.dwProcessId));
}

bool SetCurrentDir(const std::string& utf8) {
  return SetCurrentDirectoryW(win::Widen(utf8).c_str()) != 0;
}

std::string CurrentDir() {
  wchar_t buf[MAX_PATH * 4];
  DWORD n = GetCurrentDirectoryW(MAX_PATH * 4, buf);
  if (n == 0 || n >= MAX_PATH * 4) return {};
  return win::Narrow(std::wstring_view(buf, n));
}

}  // namespace platform
