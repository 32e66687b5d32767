#include "platform/system_info.h"

#include <sys/utsname.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace platform {

std::uint32_t SystemDefaultLocaleId() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v) return LocaleIdFromPosixLocale(v);
  }
  return LocaleIdFromPosixLocale("");
}

OsVersion GetOsVersion() { return OsVersion{10, 0}; }

Wow64 QueryWow64() {
  struct utsname u {};
  if (::uname(&u) != 0) return Wow64::CallFailed;
  std::string machine = u.machine;
  bool kernel64 = machine == "x86_64" || machine == "aarch64";
  return (sizeof(void*) == 4 && kernel64) ? Wow64::Yes : Wow64::No;
}

bool RunningUnderWine() { return false; }

void DebugOutput(std::string_view text) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}

LocalDateTime LocalNow() {
  std::time_t now = std::time(nullptr);
  struct tm t {};
  ::localtime_r(&now, &t);
  return LocalDateTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

}  // namespace platform
