// Which addresses the browser is asked to open: a page address comes from
// the service's files, and the shell would run anything else.
#include <gtest/gtest.h>

#include "platform/web_page.h"

namespace {

TEST(OpenWebPage, OnlyWebAddressesAreOpened) {
  const struct {
    const char* url;
    bool open;
  } cases[] = {
      {"http://127.0.0.1:8080/member.php?mod=register&fromuid=", true},
      {"https://example.com/", true},
      {"HTTP://EXAMPLE.COM/", true},
      {"http://", false},
      {"", false},
      {"file:///etc/passwd", false},
      {"C:\\Windows\\system32\\calc.exe", false},
      {"calc.exe", false},
      {"javascript:alert(1)", false},
      {"inline:pay", false},
      {"site未知/member.php", false},  // no "site" in version.ini
      {"/member.php?mod=register", false},
      {"http://a/b\nc", false},
      {"http://a/b\rc", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::IsWebAddress(c.url), c.open) << c.url;
    if (!c.open) {
      EXPECT_FALSE(platform::OpenWebPage(c.url)) << c.url;
    }
  }
}

}  // namespace
