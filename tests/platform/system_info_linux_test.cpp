// Which locale variable decides the locale id: LC_ALL, then LC_MESSAGES,
// then LANG; empty ones are skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/system_info.h"

namespace {

TEST(SystemInfoLinux, LocaleVariablesInTheirOrder) {
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    std::uint32_t id;
  };
  // Each row gives LC_ALL, LC_MESSAGES, LANG and the expected id; nullptr unsets the variable, and
  // "" sets it empty. In row two the empty LC_ALL is skipped, so LC_MESSAGES (zh_CN, 2052) wins
  // over LANG (zh_TW).
  const std::vector<Case> cases = {
      {"zh_TW.UTF-8", "zh_CN.UTF-8", "en_US.UTF-8", 1028},
      {"", "zh_CN.UTF-8", "zh_TW.UTF-8", 2052},
      {nullptr, nullptr, "zh_HK.UTF-8", 1028},
      {nullptr, "", "zh_CN", 2052},
      {nullptr, nullptr, nullptr, 1033},
  };
  auto set = [](const char* name, const char* v) {
    if (v) ::setenv(name, v, 1);
    else ::unsetenv(name);
  };
  // Every row sets or unsets all three variables, so no row depends on the one before it.
  for (const Case& c : cases) {
    set("LC_ALL", c.lcAll);
    set("LC_MESSAGES", c.lcMessages);
    set("LANG", c.lang);
    // The message shows "-" for an unset variable.
    EXPECT_EQ(platform::SystemDefaultLocaleId(), c.id)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

}  // namespace
