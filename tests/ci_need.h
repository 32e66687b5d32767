#pragma once
// Skipping for a missing need (root, namespaces, the devservice, a display,
// a package the install script brings). On this machine a test skips with its
// reason; in CI, which has every such need, the same line fails the test, so
// a broken set-up cannot pass as a row of skips.
//
//   if (geteuid() != 0) VOLAN_SKIP_OR_FAIL_IN_CI() << "needs root";
//
// Use GTEST_SKIP() only for what CI truly lacks as well (a wine limit).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace volan_test {

// CI sets CI=true; "", "0" and "false" mean a developer's machine.
inline bool InCi(const char* value) {
  if (value == nullptr) return false;
  const std::string_view v(value);
  return !v.empty() && v != "0" && v != "false";
}
inline bool InCi() { return InCi(std::getenv("CI")); }

}  // namespace volan_test

#define VOLAN_SKIP_OR_FAIL_IN_CI()                                                        \
  return ::testing::internal::AssertHelper(                                             \
             ::volan_test::InCi() ? ::testing::TestPartResult::kFatalFailure            \
                                  : ::testing::TestPartResult::kSkip,                   \
             __FILE__, __LINE__,                                                        \
             ::volan_test::InCi() ? "CI has this need, yet it is missing" : "Skipped") = \
      ::testing::Message()
