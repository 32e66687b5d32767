#include "platform/process.h"

#include <windows.h>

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

ChildProcess StartHiddenChild(const std::string& commandLine, const ChildStdio& stdio,
                              int* error) {
  *error = 0;
  STARTUPINFOW si;
  GetStartupInfoW(&si);
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
  si.wShowWindow = SW_HIDE;
  si.hStdInput = StdHandle(stdio.in);
  si.hStdOutput = StdHandle(stdio.out);
  si.hStdError = StdHandle(stdio.err);
  std::wstring cmd = win::Widen(commandLine);
  std::vector<wchar_t> buf(cmd.begin(), cmd.end());
  buf.push_back(L'\0');
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, buf.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                      &pi)) {
    *error = static_cast<int>(GetLastError());
    return {};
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
