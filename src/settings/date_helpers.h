#pragma once
// Dates as the service and the notice stamps write them ("2016-05-01",
// "2016-05-01 13:00:00"), in local time. Any thread.
#include <cstdint>
#include <string>
#include <string_view>

// The current local date as "%Y-%m-%d".
std::string TodayText();

// "Y-M-D h:m:s" in local time -> seconds since 1970, or -1 when the text is
// empty, has no date, or names a time before 1970. Missing time fields count
// as 0; out-of-range fields are normalised the way mktime does.
int64_t ParseDateTime(std::string_view text);

// An expiry date: a bare date means midnight of that day, "date hh" means
// that hour. Completes the text and calls ParseDateTime.
int64_t ParseExpiry(std::string_view text);

// Whole hours from `earlier` to `later`, rounded towards minus infinity.
int64_t HoursBetween(int64_t later, int64_t earlier);
