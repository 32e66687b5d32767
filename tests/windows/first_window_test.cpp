// volan.exe as a whole process on Windows (wine in the test command): it
// reaches its first window, which is one of the program's window classes,
// shows painted pixels, and a screenshot of it is written to the build
// folder. Needs a display for wine (CI runs Xvfb).
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Found {
  DWORD pid;
  HWND hwnd = nullptr;
};

BOOL CALLBACK FindVisible(HWND h, LPARAM data) {
  auto* f = reinterpret_cast<Found*>(data);
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  RECT r{};
  if (pid == f->pid && IsWindowVisible(h) && GetWindowRect(h, &r) && r.right - r.left > 50 &&
      r.bottom - r.top > 50) {
    f->hwnd = h;
    return FALSE;
  }
  return TRUE;
}

std::string ClassOf(HWND h) {
  char name[128] = {};
  GetClassNameA(h, name, sizeof(name));
  return name;
}

// The screen's pixels under the window (what the user sees), as BGRA.
std::vector<uint32_t> Grab(const RECT& r) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  GdiFlush();
  std::vector<uint32_t> px(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + w * h);
  for (uint32_t& p : px) p |= 0xFF000000u;
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return px;
}

void SaveBmp(const fs::path& file, int w, int h, const std::vector<uint32_t>& px) {
  fs::create_directories(file.parent_path());
  std::ofstream f(file, std::ios::binary);
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  ih.biSize = sizeof(ih);
  ih.biWidth = w;
  ih.biHeight = -h;
  ih.biPlanes = 1;
  ih.biBitCount = 32;
  ih.biCompression = BI_RGB;
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof(fh) + sizeof(ih);
  fh.bfSize = fh.bfOffBits + static_cast<DWORD>(px.size() * 4);
  f.write(reinterpret_cast<const char*>(&fh), sizeof(fh));
  f.write(reinterpret_cast<const char*>(&ih), sizeof(ih));
  f.write(reinterpret_cast<const char*>(px.data()), static_cast<std::streamsize>(px.size() * 4));
}

TEST(FirstWindow, TheProgramReachesItsFirstWindowAndPaintsIt) {
  // A program folder of its own: the program derives its folders from its path.
  const fs::path dir = fs::temp_directory_path() / "volan_first_window";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(VOLAN_EXE, dir / "volan.exe");
  fs::copy_file(VOLAN_SKIN, dir / "skin.dll");
  // The shipped texts, so the window shows words, not text ids.
  fs::copy(fs::path(VOLAN_SOURCE_DIR) / "resources" / "language", dir / "language",
           fs::copy_options::recursive);
  const std::wstring exe = (dir / "volan.exe").wstring();
  std::wstring cmd = L"\"" + exe + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             dir.wstring().c_str(), &si, &pi));
  Found found{pi.dwProcessId};
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!found.hwnd && std::chrono::steady_clock::now() < end) {
    if (WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0) break;  // ended without a window
    EnumWindows(&FindVisible, reinterpret_cast<LPARAM>(&found));
    Sleep(50);
  }
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(pi.hProcess, &code);
  EXPECT_TRUE(found.hwnd) << "no window; the program " << (code == STILL_ACTIVE ? "still runs" : "ended");
  if (found.hwnd) {
    const std::set<std::string> ours{"UpdateFrame", "LoginFrame", "VolanFrame"};
    EXPECT_TRUE(ours.count(ClassOf(found.hwnd))) << ClassOf(found.hwnd);
    Sleep(500);  // painted
    RECT r{};
    GetWindowRect(found.hwnd, &r);
    const std::vector<uint32_t> px = Grab(r);
    SaveBmp(fs::path(VOLAN_BINARY_DIR) / "screenshots" / "volan_first_window.bmp",
            r.right - r.left, r.bottom - r.top, px);
    std::set<uint32_t> colours(px.begin(), px.end());
    EXPECT_GT(colours.size(), 8u) << "the window shows no drawing";
  }
  if (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0) {
    if (found.hwnd) PostMessageW(found.hwnd, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(pi.hProcess, 5000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, 5000);
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  fs::remove_all(dir);
}

}  // namespace
