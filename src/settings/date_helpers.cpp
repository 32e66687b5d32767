#include "settings/date_helpers.h"

#include <cstdio>
#include <ctime>
#include <mutex>

#include "platform/text.h"

std::string TodayText() {
  // localtime hands back a shared buffer; callers come from the UI thread
  // and the notice worker.
  static std::mutex lock;
  const std::time_t now = std::time(nullptr);
  char buf[64] = {};
  std::lock_guard<std::mutex> guard(lock);
  if (const std::tm* local = std::localtime(&now)) std::strftime(buf, sizeof buf, "%Y-%m-%d", local);
  return buf;
}

int64_t ParseDateTime(std::string_view text) {
  // sscanf needs a terminated string; the texts are short dates.
  const std::string s(text.substr(0, 255));
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
  const int got = std::sscanf(s.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &sec);
  // EOF (empty or blank text) and texts without a whole date are no date.
  if (got < 3) return -1;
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
