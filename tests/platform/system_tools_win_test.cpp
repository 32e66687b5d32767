// The Windows system tools' start at log-on: the Run value of the local
// machine, written and removed (under wine, in the test prefix's registry).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/system_tools.h"

namespace {

const wchar_t kRun[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The "volan.exe" value, or nullptr-like "<none>".
std::wstring RunValue() {
  wchar_t buf[1024] = {};
  DWORD size = sizeof(buf);
  DWORD type = 0;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kRun, L"volan.exe", RRF_RT_ANY, &type, buf, &size) != ERROR_SUCCESS) {
    return L"<none>";
  }
  return type == REG_SZ ? std::wstring(buf) : L"<not REG_SZ>";
}

TEST(SystemToolsWin, StartAtLogOnIsTheRunValue) {
  auto tools = platform::MakeSystemTools();
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  ASSERT_EQ(tools->SetAutorun(true), platform::AutorunResult::Ok);
  EXPECT_EQ(RunValue(), self);
  ASSERT_EQ(tools->SetAutorun(false), platform::AutorunResult::Ok);
  EXPECT_EQ(RunValue(), L"<none>");
  // Removing a value that is not there is the registry's failure.
  EXPECT_EQ(tools->SetAutorun(false), platform::AutorunResult::DeleteFailed);
}

TEST(SystemToolsWin, RemovalWithoutTheDriverToolDoesNotStart) {
  auto tools = platform::MakeSystemTools();
  bool started = false;
  EXPECT_EQ(tools->RemoveTunnelAdapters("C:\\nonexistent-volan\\openvpn\\", [&] { started = true; }),
            platform::AdapterRemoval::NotStarted);
  EXPECT_FALSE(started);
}

}  // namespace
