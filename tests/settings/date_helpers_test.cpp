/*
 * Tests for the date helpers: ParseDateTime and ParseExpiry turn local date text into seconds, or
 * -1 for text that is not a date or lies before 1970; HoursBetween gives whole hours rounded down;
 * TodayText gives the current local date as ten characters with dashes at positions 4 and 7.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "settings/date_helpers.h"

namespace {

TEST(DateHelpers, ParseRejectsNonDates) {
  // Rejected are empty and blank text, partial dates, anything before 1970, and a year or hour too
  // large to hold.
  for (const char* text : {"", "   ", "garbage", "2016", "2016-05", "1969-12-31 23:59:59",
                           "1969-06-01", "99999999999-01-01", "-2147483648-1-1 0:0:0",
                           "2016-1-1 99999999999999999999:0:0"}) {
    EXPECT_EQ(ParseDateTime(text), -1) << text;
  }
  EXPECT_EQ(ParseExpiry(""), -1);
  // An hour after the date does not rescue a date before 1970.
  EXPECT_EQ(ParseExpiry("1969-12-31"), -1);
  EXPECT_EQ(ParseExpiry("1969-12-31 23"), -1);
}

TEST(DateHelpers, ExpiryCompletesTheTime) {
  const int64_t midnight = ParseDateTime("2016-05-01 00:00:00");
  ASSERT_GT(midnight, 0);
  EXPECT_EQ(ParseExpiry("2016-05-01"), midnight);
  EXPECT_EQ(ParseExpiry("2016-05-01 00"), midnight);
  // The hour is the only time field ParseExpiry reads here: 13 gives midnight plus 46800 seconds.
  EXPECT_EQ(ParseExpiry("2016-05-01 13"), midnight + 13 * 3600);
  EXPECT_EQ(ParseDateTime("2016-05-01 13:30:15"), midnight + 13 * 3600 + 30 * 60 + 15);
  // Missing time fields count as zero.
  EXPECT_EQ(ParseDateTime("2016-05-01"), midnight);
  EXPECT_EQ(ParseDateTime("2016-05-02 00:00:00") - midnight, 86400);
  // Out-of-range fields roll over as the C library's calendar does.
  EXPECT_EQ(ParseDateTime("2016-04-31"), midnight);
  // Short dates are dates too.
  EXPECT_EQ(ParseExpiry("2016-5-1"), midnight);
}

// Rounding is toward minus infinity, not toward zero: -1800 s gives -1 and -3601 s gives -2.
TEST(DateHelpers, HoursBetweenRoundsDown) {
  struct Case {
    int64_t later, earlier, hours;
  };
  const Case cases[] = {
      {71 * 3600 + 59 * 60, 0, 71}, {72 * 3600, 0, 72}, {3599, 0, 0},  {0, 0, 0},
      {-1800, 0, -1},               {-3600, 0, -1},     {-3601, 0, -2}, {1000, 1000 + 7200, -2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HoursBetween(c.later, c.earlier), c.hours) << c.later << " " << c.earlier;
  }
  const int64_t t = ParseDateTime("2016-05-01 00:00:00");
  // 2016-05-01 00:00 to 2016-05-03 23:59 is 71 h 59 min, which rounds down to 71.
  EXPECT_EQ(HoursBetween(ParseDateTime("2016-05-03 23:59:00"), t), 71);
}

TEST(DateHelpers, TodayIsTheCurrentLocalDate) {
  const std::string today = TodayText();
  ASSERT_EQ(today.size(), 10u) << today;
  EXPECT_EQ(today[4], '-');
  EXPECT_EQ(today[7], '-');
  const int64_t start = ParseExpiry(today);
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  // Midnight of today is at most a day (plus a DST hour) before now.
  EXPECT_LE(start, now);
  // 25 hours leaves room for a day that is an hour longer at a DST change.
  EXPECT_GT(start, now - 25 * 3600);
}

}  // namespace
