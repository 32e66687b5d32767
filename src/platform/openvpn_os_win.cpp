#include "platform/openvpn_os.h"

#include <windows.h>

namespace platform {

TunnelAdapterKind AdapterKind() { return TunnelAdapterKind::TapDriver; }

bool KernelTunUsable() { return false; }

bool Is64BitWindows() {
  // A 64-bit build only runs on 64-bit Windows; a 32-bit one asks WOW64.
  if (sizeof(void*) == 8) return true;
  using IsWow64Fn = BOOL(WINAPI*)(HANDLE, PBOOL);
  HMODULE kernel = GetModuleHandleW(L"kernel32");
  auto fn = kernel ? reinterpret_cast<IsWow64Fn>(
                         reinterpret_cast<void*>(GetProcAddress(kernel, "IsWow64Process")))
                   : nullptr;
  if (!fn) return false;
  BOOL wow = FALSE;
  if (!fn(GetCurrentProcess(), &wow)) {
    OutputDebugStringW(L"handle\u9519\u8bef");
    return false;
  }
  return wow != FALSE;
}

OpenVpnLaunch OpenVpnLaunchCommand(const std::string&) {
  // --service makes OpenVPN watch the named event and leave when it is set.
  return {std::string("openvpn.exe  --config client.ovpn --service ") + kOpenVpnExitEvent + " 0",
          "openvpn.exe"};
}

PipeEnd CredentialPipe(std::string_view, std::string_view) { return PipeEnd(); }

std::string OpenVpnRecordFile(const std::string& openVpnDir) { return openVpnDir + "openvpn.pid"; }

void EchoAnswers(const PipeEnd&) {}

bool WaitForEcho(const PipeEnd&, bool, int) { return true; }

}  // namespace platform
