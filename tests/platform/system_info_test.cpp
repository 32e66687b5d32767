// System facts: the locale mapping, the version and WOW64 answers a 64-bit
// build must give, and the local clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/system_info.h"

namespace {

TEST(SystemInfo, PosixLocaleMapsToLocaleId) {
  const std::vector<std::pair<std::string, std::uint32_t>> cases = {
      {"zh_TW.UTF-8", 1028}, {"zh_HK", 1028},          {"zh-tw", 1028},      {"ZH_TW@latin", 1028},
      {"zh_CN.GB18030", 2052}, {"zh_SG.UTF-8", 2052},  {"zh", 2052},         {"zh.UTF-8", 2052},
      {"en_US.UTF-8", 1033}, {"C", 1033},              {"POSIX", 1033},      {"", 1033},
      {"ja_JP", 1033},       {"zhx", 1033},            {"zh_MO_x", 1033},
  };
  for (const auto& [locale, id] : cases) {
    EXPECT_EQ(platform::LocaleIdFromPosixLocale(locale), id) << locale;
  }
}

TEST(SystemInfo, SixtyFourBitBuildOnCurrentSystem) {
  // The program takes the old-system paths only below major version 6.
  EXPECT_GT(platform::GetOsVersion().major, 5u);
  if constexpr (sizeof(void*) == 8) {
    // A 64-bit process is never a 32-bit one on a 64-bit system.
    EXPECT_EQ(platform::QueryWow64(), platform::Wow64::No);
  } else {
    platform::Wow64 w = platform::QueryWow64();
    EXPECT_TRUE(w == platform::Wow64::Yes || w == platform::Wow64::No);
  }
}

TEST(SystemInfo, LocalNowIsTheLocalClock) {
  std::time_t before = std::time(nullptr);
  platform::LocalDateTime now = platform::LocalNow();
  std::time_t after = std::time(nullptr);
  std::tm t{};
  t.tm_year = now.y - 1900;
  t.tm_mon = now.m - 1;
  t.tm_mday = now.d;
  t.tm_hour = now.h;
  t.tm_min = now.mi;
  t.tm_sec = now.s;
  t.tm_isdst = -1;
  std::time_t seen = std::mktime(&t);
  EXPECT_GE(seen, before - 1);
  EXPECT_LE(seen, after + 1);
  EXPECT_GE(now.m, 1);
  EXPECT_LE(now.m, 12);
}

}  // namespace
