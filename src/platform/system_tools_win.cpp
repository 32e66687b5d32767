/*
 * Implements SystemTools on Windows. Autorun is a value under the machine-wide Run key that holds
 * this executable's path. The hosts file opens in Notepad, and the DNS flush starts ipconfig
 * /flushdns; both go through ShellExecuteW without waiting. Adapter removal runs tapinstall.exe
 * from the driver folder, captures its output through a pipe and classifies it. Restart enables
 * the shutdown privilege and forces a reboot.
 */
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "platform/fs.h"
#include "platform/openvpn_os.h"
#include "platform/pipe.h"
#include "platform/process_info.h"
#include "platform/system_tools.h"
#include "platform/win/wide.h"

namespace platform {
namespace {

const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kRunValue[] = L"volan.exe";

// AdjustTokenPrivileges can succeed without granting the privilege, so GetLastError must also read
// ERROR_SUCCESS. The token is closed whenever it was opened.
bool EnableShutdownPrivilege() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
    return false;
  }
  TOKEN_PRIVILEGES tp{};
  tp.PrivilegeCount = 1;
  tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  const bool ok = LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &tp.Privileges[0].Luid) &&
                  AdjustTokenPrivileges(token, FALSE, &tp, 0, nullptr, nullptr) &&
                  GetLastError() == ERROR_SUCCESS;
  CloseHandle(token);
  return ok;
}

class WinSystemTools final : public SystemTools {
 public:
  AutorunResult SetAutorun(bool on) override {
    HKEY key = nullptr;
    if (on) {
      wchar_t path[MAX_PATH] = {};
      GetModuleFileNameW(nullptr, path, MAX_PATH);
      if (RegCreateKeyW(HKEY_LOCAL_MACHINE, kRunKey, &key) != ERROR_SUCCESS) {
        return AutorunResult::OpenFailed;
      }
      // REG_SZ takes a size in bytes that includes the terminating null. Example: a 20-character
      // path is (20 + 1) * 2 = 42 bytes.
      const DWORD bytes = static_cast<DWORD>((wcslen(path) + 1) * sizeof(wchar_t));
      const LONG set = RegSetValueExW(key, kRunValue, 0, REG_SZ,
                                      reinterpret_cast<const BYTE*>(path), bytes);
      RegCloseKey(key);
      return set == ERROR_SUCCESS ? AutorunResult::Ok : AutorunResult::WriteFailed;
    }
    // When switching off, a Run key that cannot be opened for writing counts as Ok. Only a failed
    // delete in an opened key gives DeleteFailed.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS) {
      return AutorunResult::Ok;
    }
    const LONG del = RegDeleteValueW(key, kRunValue);
    RegCloseKey(key);
    return del == ERROR_SUCCESS ? AutorunResult::Ok : AutorunResult::DeleteFailed;
  }

  bool OpenHostsFile() override {
    wchar_t system[MAX_PATH] = {};
    if (GetSystemDirectoryW(system, MAX_PATH) == 0) return false;
    const std::wstring hosts = std::wstring(system) + L"\\drivers\\etc\\hosts";
    const auto r = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", L"notepad.exe", hosts.c_str(), nullptr, SW_SHOWNORMAL));
    // ShellExecuteW reports success with a value above 32; lower values are error codes.
    return r > 32;
  }

  DnsFlushResult FlushDnsCache() override {
    const auto r = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", L"ipconfig", L"/flushdns", nullptr, SW_HIDE));
    return r > 32 ? DnsFlushResult::Started : DnsFlushResult::Failed;
  }

  AdapterRemoval RemoveTunnelAdapters(const std::string& openVpnDir,
                                      const std::function<void()>& started) override {
    const std::string folder =
        openVpnDir + (Is64BitWindows() ? "driver_x64" : "driver_x86");
    // The driver folder depends on Is64BitWindows. Without tapinstall.exe there, nothing starts.
    if (!PathExists(folder + "\\tapinstall.exe")) return AdapterRemoval::NotStarted;
    std::optional<Pipe> pipe = MakePipe(PipeUse::ChildOutput);
    if (!pipe) return AdapterRemoval::NotStarted;
    // The child gets the pipe through its start-up handles and starts in the
    // driver folder: neither our standard output nor our current directory
    // changes, so other threads are not affected.
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    si.hStdInput = nullptr;
    si.hStdOutput = reinterpret_cast<HANDLE>(pipe->write.Native());
    si.hStdError = si.hStdOutput;
    std::wstring command = L"tapinstall.exe remove OemWin2k.inf tap0901";
    const std::wstring dir = win::Widen(folder);
    // Named with its folder: a bare name is not looked for in the child's
    // start folder.
    const std::wstring program = dir + L"\\tapinstall.exe";
    PROCESS_INFORMATION pi{};
    // Handle inheritance is on so that the child can use the pipe's write handle given in si.
    if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                        nullptr, dir.c_str(), &si, &pi)) {
      return AdapterRemoval::NotStarted;
    }
    CloseHandle(pi.hThread);
    if (started) started();
    // Our copy of the write end must be closed. Otherwise the read loop would never see end of
    // file after tapinstall exits.
    pipe->write.Close();
    std::string output;
    char buf[1024];
    std::size_t got = 0;
    // Reads until the output ends or a read fails. It stops early once more than 1 << 20 bytes
    // have been collected.
    while (ReadPipe(pipe->read, buf, sizeof(buf), &got) == PipeStatus::Ok && got > 0) {
      output.append(buf, got);
      if (output.size() > (1u << 20)) break;
    }
    CloseHandle(pi.hProcess);
    return ClassifyAdapterRemovalOutput(output);
  }

  bool RestartComputer() override {
    EnableShutdownPrivilege();
    // Only ExitWindowsEx decides the result. EWX_FORCE ends applications without letting them
    // object.
    return ExitWindowsEx(EWX_REBOOT | EWX_FORCE, 0) != FALSE;
  }
};

}  // namespace

std::unique_ptr<SystemTools> MakeSystemTools() { return std::make_unique<WinSystemTools>(); }

}  // namespace platform
