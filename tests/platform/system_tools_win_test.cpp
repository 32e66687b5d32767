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

// The test child stands in for tapinstall.exe: started in the driver folder,
// its output (here only its complaint about the unknown "remove" mode, on
// standard error) is read through the pipe and judged.
TEST(SystemToolsWin, RemovalRunsTheDriverToolAndReadsItsOutput) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring dir(self);
  dir.resize(dir.find_last_of(L'\\') + 1);
  const std::wstring openvpn = dir + L"system_tools_openvpn\\";
  CreateDirectoryW(openvpn.c_str(), nullptr);
  const std::wstring driver = openvpn + (sizeof(void*) == 8 ? L"driver_x64" : L"driver_x86");
  CreateDirectoryW(driver.c_str(), nullptr);
  ASSERT_TRUE(CopyFileW((dir + L"volan_test_child.exe").c_str(), (driver + L"\\tapinstall.exe").c_str(), FALSE));
  bool started = false;
  std::string folder;
  for (wchar_t c : openvpn) folder.push_back(static_cast<char>(c));  // ASCII build paths
  EXPECT_EQ(platform::MakeSystemTools()->RemoveTunnelAdapters(folder, [&] { started = true; }),
            platform::AdapterRemoval::Failed);
  EXPECT_TRUE(started);
  DeleteFileW((driver + L"\\tapinstall.exe").c_str());
  RemoveDirectoryW(driver.c_str());
  RemoveDirectoryW(openvpn.c_str());
}

}  // namespace
