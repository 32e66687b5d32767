// Line reading from a helper's output pipe, and reading the helpers' reports.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/pipe.h"
#include "vpn/openvpn_host.h"
#include "vpn/openvpn_pipe_line.h"

namespace {

// Writes `output` into a fresh pipe, closes the writer, reads lines until
// ReadPipeLine says no.
std::vector<std::string> Lines(const std::string& output) {
  // Without a pipe the EXPECT records the failure and the case gets no lines.
  std::optional<platform::Pipe> pipe = platform::MakePipe(platform::PipeUse::ChildOutput);
  EXPECT_TRUE(pipe.has_value());
  if (!pipe) return {};
  // Nothing is written for empty output, so the "nothing" case reads straight to the end of the
  // pipe.
  if (!output.empty()) {
    EXPECT_EQ(platform::WritePipe(pipe->write, output), platform::PipeStatus::Ok);
  }
  // Closing the writer before reading gives the reader an end of input, so the loop stops instead
  // of blocking.
  pipe->write.Close();
  PipeLineBuffer buffer;
  std::vector<std::string> lines;
  std::string line;
  while (ReadPipeLine(pipe->read, buffer, &line)) lines.push_back(line);
  return lines;
}

using V = std::vector<std::string>;

TEST(ReadPipeLine, SplitsOutputIntoLines) {
  // 1022 bytes plus CRLF make 1024, the longest line the cases accept. One byte more ("y") ends
  // the reading there, so "next" is never returned.
  const std::string longest(1022, 'x');
  const struct {
    const char* name;
    std::string output;
    V lines;
  } cases[] = {
      {"crlf lines", "one\r\ntwo\r\n", {"one", "two"}},
      {"empty line kept", "one\r\n\r\ntwo\r\n", {"one", "", "two"}},
      {"last line without a break", "one\r\ntwo", {"one", "two"}},
      {"nothing", "", {}},
      {"longest line", longest + "\r\nnext\r\n", {longest, "next"}},
      {"too long a line stops the reading", "a\r\n" + longest + "y\r\nnext\r\n", {"a"}},
      {"1024 bytes without a break stop it", std::string(1500, 'z') + "\r\n", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Lines(c.output), c.lines) << c.name;
}

// As the cases have it, the listing counts as naming an adapter when it holds both a '{' and a
// '}', in either order. The header alone does not count.
TEST(ToolReports, AdapterListingAndInstaller) {
  const struct {
    const char* listing;
    bool adapter;
  } listings[] = {
      {"Available TAP-WIN32 adapters [name, GUID]:'Local Area Connection 2' "
       "{4D36E972-E325-11CE-BFC1-08002BE10318}",
       true},
      {"Available TAP-WIN32 adapters [name, GUID]:", false},
      {"only { an opening brace", false},
      {"} then {", true},
      {"", false},
  };
  for (const auto& l : listings) EXPECT_EQ(AdapterListed(l.listing), l.adapter) << l.listing;
  const struct {
    const char* output;
    bool installed;
  } installs[] = {
      {"Device node created. Install is complete when drivers are installed...Updating drivers "
       "for tap0901 from C:\\x\\OemWin2k.inf.Drivers installed successfully.",
       true},
      {"Drivers updated successfully.", true},
      {"UpdateDriverForPlugAndPlayDevices failed", false},
      {"drivers installed successfully", false},
  };
  // The match is case-sensitive: the lower-case "drivers installed successfully" counts as not
  // installed.
  for (const auto& i : installs) EXPECT_EQ(DriverInstalled(i.output), i.installed) << i.output;
}

}  // namespace
