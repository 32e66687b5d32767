#pragma once
// Facts about the system the program runs on. Any thread.
#include <cstdint>
#include <string_view>

namespace platform {

// The system default locale id (GetSystemDefaultLCID): 1028 Chinese
// (Taiwan), 2052 Chinese (PRC), 1033 English (US), ... On Linux it comes
// from the locale variables (LC_ALL, then LC_MESSAGES, then LANG).
[[nodiscard]] std::uint32_t SystemDefaultLocaleId();
// The Linux mapping on its own: "zh_TW"/"zh_HK" -> 1028; "zh_CN"/"zh_SG"/
// "zh" -> 2052; anything else (also "C", empty) -> 1033. Encoding and
// modifier ("zh_TW.UTF-8@x") are ignored; case and '-' vs '_' too.
[[nodiscard]] std::uint32_t LocaleIdFromPosixLocale(std::string_view locale);

struct OsVersion {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
};
// Windows: GetVersionExW. Linux: 10.0, so that the program takes the paths
// of current systems.
OsVersion GetOsVersion();

// Whether this is a 32-bit process on a 64-bit system (IsWow64Process,
// looked up in kernel32 at run time).
enum class Wow64 {
  Unavailable,  // the lookup failed (the function does not exist)
  CallFailed,   // the function exists but failed
  No,
  Yes,
};
Wow64 QueryWow64();

// True when this Windows build runs under wine (some system calls are
// stubs or checks are weaker there); false on Linux and on real Windows.
[[nodiscard]] bool RunningUnderWine();

// One line for a debugger (OutputDebugStringW); stderr on Linux.
void DebugOutput(std::string_view text);

struct LocalDateTime {
  int y = 0, m = 0, d = 0;    // year (e.g. 2016), month 1-12, day 1-31
  int h = 0, mi = 0, s = 0;   // hour 0-23, minute, second
};
LocalDateTime LocalNow();

}  // namespace platform
