#include "settings/date_helpers.h"

#include <cstdio>
#include <ctime>

#include "platform/system_info.h"
#include "platform/text.h"

std::string TodayText() {
  const platform::LocalDateTime now = platform::LocalNow();
  char buf[64] = {};
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", now.y, now.m, now.d);
  return buf;
}

int64_t ParseDateTime(std::string_view text) {
  // sscanf needs a terminated string; the texts are short dates.
  const std::string s(text.substr(0, 255));
  long long f[6] = {0, 0, 0, 0, 0, 0};
  const int got =
      std::sscanf(s.c_str(), "%lld-%lld-%lld %lld:%lld:%lld", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]);
  // EOF (empty or blank text) and texts without a whole date are no date.
  if (got < 3) return -1;
  // Numbers far outside any calendar cannot name a representable time (and
  // must not overflow the calendar fields).
  for (long long v : f) {
    if (v < -1000000 || v > 1000000) return -1;
  }
  const int y = static_cast<int>(f[0]), mo = static_cast<int>(f[1]), d = static_cast<int>(f[2]);
  const int h = static_cast<int>(f[3]), mi = static_cast<int>(f[4]), sec = static_cast<int>(f[5]);
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = sec;
  tm.tm_isdst = -1;  // let the C library decide whether DST applies
  const std::time_t t = std::mktime(&tm);
  // Some C libraries represent times before 1970 as negative numbers; the
  // callers treat anything before 1970 as "no date".
  if (t < 0) return -1;
  return static_cast<int64_t>(t);
}

int64_t ParseExpiry(std::string_view text) {
  std::string full(text);
  // Length in characters as the service's wide text counts them.
  const size_t chars = platform::Utf8ToUtf16(text).size();
  full += chars < 11 ? " 00:00:00" : ":00:00";
  return ParseDateTime(full);
}

int64_t HoursBetween(int64_t later, int64_t earlier) {
  const int64_t diff = later - earlier;
  int64_t q = diff / 3600;
  if (diff % 3600 != 0 && diff < 0) --q;
  return q;
}
