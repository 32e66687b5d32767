/*
 * Runs the urlcodec program through a shell pipe and compares its output with EncodeUrlValue and
 * DecodeUrlValue. Output from "-d" must reproduce the original URL. Failures come back as "<no
 * process>" or "<exit N>" strings, so they show up in the equality checks. Wrong usage must end
 * with a non-zero status.
 */
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

#include "account/endpoints.h"

namespace {

// Runs urlcodec with one or two arguments; returns its first output line.
std::string RunTool(const std::string& args) {
  // Standard error is discarded, so only the tool's standard output is compared.
  const std::string cmd = std::string(URLCODEC_EXE) + " " + args + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return "<no process>";
  std::string out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  const int rc = pclose(p);
  // pclose returns a wait status, so an exit code of 2 appears here as 512.
  if (rc != 0) return "<exit " + std::to_string(rc) + ">";
  // Only one trailing newline is removed.
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Single quotes stop the shell from splitting the URL at "&" or acting on "?".
std::string Quote(const std::string& s) { return "'" + s + "'"; }

TEST(UrlcodecTool, RoundTripsThroughTheCommandLine) {
  const std::string urls[] = {"http://127.0.0.1:8080/login.php", "127.0.0.10/version.ini",
                              "https://例子.cn/登录?a=1&b=2", "x"};
  for (const std::string& url : urls) {
    const std::string stored = RunTool(Quote(url));
    EXPECT_EQ(stored, EncodeUrlValue(url)) << url;
    EXPECT_EQ(DecodeUrlValue(stored), url);
    EXPECT_EQ(RunTool("-d " + Quote(stored)), url);
  }
}

TEST(UrlcodecTool, RejectsWrongUsage) {
  // These cover a missing argument, "-d" with no value, and two plain arguments.
  EXPECT_EQ(RunTool(""), "<exit 512>");
  EXPECT_EQ(RunTool("-d"), "<exit 512>");
  EXPECT_EQ(RunTool("a b"), "<exit 512>");
}

TEST(UrlcodecTool, HelpPrintsTheUsage) {
  for (const char* arg : {"--help", "-h"}) {
    EXPECT_EQ(RunTool(arg), "usage: urlcodec URL | urlcodec -d STORED") << arg;
  }
}

}  // namespace
