// Child processes and pipes against a real child program (volan_test_child),
// on Linux and under wine.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/fs.h"
#include "platform/named_event.h"
#include "platform/pipe.h"
#include "platform/process.h"
#include "platform/process_info.h"
#include "temp_dir.h"

using namespace platform;

namespace {

std::string ChildPath() {
  std::string self = ModuleFileName();
  return self.substr(0, self.rfind(DirSeparator()) + 1) + "volan_test_child" VOLAN_EXE_SUFFIX;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Reads everything until the writer is gone.
std::string ReadAll(const PipeEnd& r) {
  std::string out;
  char buf[1024];
  size_t got = 0;
  while (ReadPipe(r, buf, sizeof buf, &got) == PipeStatus::Ok) out.append(buf, got);
  return out;
}

// Reads until `marker` shows up or the pipe breaks; returns what was read.
std::string ReadUntil(const PipeEnd& r, const std::string& marker) {
  std::string out;
  char buf[1024];
  size_t got = 0;
  while (out.find(marker) == std::string::npos &&
         ReadPipe(r, buf, sizeof buf, &got) == PipeStatus::Ok)
    out.append(buf, got);
  return out;
}

// Ends a child that a failed assertion left running.
struct KillOnExit {
  platform::ChildProcess& child;
  ~KillOnExit() {
    if (child.Valid() && !child.Wait(0)) {
      (void)child.Kill();
      child.Wait(5000);
    }
  }
};

TEST(Pipe, PeekShowsBytesWithoutTakingThemAndBreaksAfterWriterCloses) {
  auto p = MakePipe(PipeUse::ChildOutput);
  ASSERT_TRUE(p);
  PeekResult empty = PeekPipe(p->read, nullptr, 0);
  EXPECT_EQ(empty.status, PipeStatus::Ok);
  EXPECT_EQ(empty.available, 0u);
  EXPECT_FALSE(WaitPipe(p->read, 30));

  ASSERT_EQ(WritePipe(p->write, "abc\r\ndef"), PipeStatus::Ok);
  EXPECT_TRUE(WaitPipe(p->read, 1000));
  char buf[16] = {};
  PeekResult r = PeekPipe(p->read, buf, 4);
  EXPECT_EQ(r.status, PipeStatus::Ok);
  EXPECT_EQ(r.copied, 4u);
  EXPECT_EQ(r.available, 8u);
  EXPECT_EQ(std::string(buf, 4), "abc\r");
  size_t got = 0;
  ASSERT_EQ(ReadPipe(p->read, buf, 5, &got), PipeStatus::Ok);
  EXPECT_EQ(std::string(buf, got), "abc\r\n");
  EXPECT_EQ(PeekPipe(p->read, nullptr, 0).available, 3u);

  p->write.Close();
  // Left-over bytes are still delivered; only then is the pipe broken.
  ASSERT_EQ(ReadPipe(p->read, buf, sizeof buf, &got), PipeStatus::Ok);
  EXPECT_EQ(std::string(buf, got), "def");
  EXPECT_TRUE(WaitPipe(p->read, 1000));
  EXPECT_EQ(PeekPipe(p->read, buf, sizeof buf).status, PipeStatus::Broken);
  EXPECT_EQ(ReadPipe(p->read, buf, sizeof buf, &got), PipeStatus::Broken);
}

TEST(Pipe, WritingToAPipeWhoseReaderIsGoneReportsBrokenWithoutKillingUs) {
  auto p = MakePipe(PipeUse::ChildInput);
  ASSERT_TRUE(p);
  p->read.Close();
  EXPECT_EQ(WritePipe(p->write, "x"), PipeStatus::Broken);
  PipeEnd none;
  EXPECT_EQ(WritePipe(none, "x"), PipeStatus::Failed);
  EXPECT_EQ(PeekPipe(none, nullptr, 0).status, PipeStatus::Failed);
}

TEST(ChildProcess, OutputArrivesAndExitCodeIsReported) {
  auto out = MakePipe(PipeUse::ChildOutput);
  ASSERT_TRUE(out);
  int error = -1;
  ChildProcess c = StartHiddenChild(Quoted(ChildPath()) + " lines 300",
                                    ChildStdio{nullptr, &out->write, nullptr}, &error);
  ASSERT_TRUE(c.Valid()) << error;
  out->write.Close();  // or the pipe never breaks
  std::string text = ReadAll(out->read);
  EXPECT_NE(text.find("line 0\r\n"), std::string::npos);
  EXPECT_NE(text.find("line 299\r\n"), std::string::npos);
  EXPECT_EQ(c.Wait(10000), 0);

  ChildProcess e = StartHiddenChild(Quoted(ChildPath()) + " exit 7", ChildStdio{}, &error);
  ASSERT_TRUE(e.Valid());
  EXPECT_EQ(e.Wait(10000), 7);
  EXPECT_EQ(e.Wait(0), 7);  // asked again after the end
}

TEST(ChildProcess, InputPipeFeedsTheChild) {
  auto in = MakePipe(PipeUse::ChildInput);
  auto out = MakePipe(PipeUse::ChildOutput);
  ASSERT_TRUE(in && out);
  int error = 0;
  ChildProcess c = StartHiddenChild(Quoted(ChildPath()) + " echo",
                                    ChildStdio{&in->read, &out->write, &out->write}, &error);
  ASSERT_TRUE(c.Valid()) << error;
  in->read.Close();
  out->write.Close();
  ASSERT_EQ(WritePipe(in->write, "hello\nworld\n"), PipeStatus::Ok);
  in->write.Close();
  std::string text = ReadAll(out->read);
  EXPECT_NE(text.find("hello"), std::string::npos);
  EXPECT_NE(text.find("world"), std::string::npos);
  EXPECT_EQ(c.Wait(10000), 0);
}

// The OpenVPN-like dialogue: prompts on standard error without line breaks,
// answers with CR LF, then the completion line, then a stop request.
TEST(ChildProcess, PromptsAreAnsweredAndTheChildStopsWhenAsked) {
  const std::string event = "volan_test_exit_event_1";
  auto in = MakePipe(PipeUse::ChildTerminal);
  auto out = MakePipe(PipeUse::ChildOutput);
  ASSERT_TRUE(in && out);
  int error = 0;
  ChildProcess c = StartHiddenChild(Quoted(ChildPath()) + " prompt " + event,
                                    ChildStdio{&in->read, &out->write, &out->write}, &error);
  KillOnExit guard{c};
  ASSERT_TRUE(c.Valid()) << error;
  in->read.Close();
  out->write.Close();
  std::string seen = ReadUntil(out->read, "Enter Auth Username:");
  ASSERT_NE(seen.find("Enter Auth Username:"), std::string::npos) << seen;
  ASSERT_EQ(WritePipe(in->write, "alice\r\n"), PipeStatus::Ok);
  seen = ReadUntil(out->read, "Enter Auth Password:");
  ASSERT_NE(seen.find("Enter Auth Password:"), std::string::npos) << seen;
  ASSERT_EQ(WritePipe(in->write, "s3cret\r\n"), PipeStatus::Ok);
  in->write.Close();
  seen = ReadUntil(out->read, "Initialization Sequence Completed");
  // The answers arrive whole, without the CR, and are not echoed back.
  EXPECT_NE(seen.find("user=[alice] pass=[s3cret]"), std::string::npos) << seen;
  EXPECT_NE(seen.find("Initialization Sequence Completed"), std::string::npos);
  EXPECT_EQ(c.Wait(50), std::nullopt);  // still waiting to be stopped

  // Windows: the named event the child watches; Linux: SIGTERM.
  bool asked = SignalNamedEvent(event) || c.SendTerminate();
  ASSERT_TRUE(asked);
  EXPECT_EQ(c.Wait(10000), 0);
  EXPECT_NE(ReadAll(out->read).find("process exiting"), std::string::npos);
  EXPECT_FALSE(SignalNamedEvent(event));  // gone with the child
}

TEST(ChildProcess, KillEndsAChildThatIgnoresTheStopRequest) {
  auto in = MakePipe(PipeUse::ChildTerminal);
  auto out = MakePipe(PipeUse::ChildOutput);
  ASSERT_TRUE(in && out);
  int error = 0;
  ChildProcess c =
      StartHiddenChild(Quoted(ChildPath()) + " prompt volan_test_exit_event_2 ignore-term",
                       ChildStdio{&in->read, &out->write, &out->write}, &error);
  KillOnExit guard{c};
  ASSERT_TRUE(c.Valid()) << error;
  in->read.Close();
  out->write.Close();
  // Sitting at the prompt, as OpenVPN does when it ignores SIGTERM.
  ReadUntil(out->read, "Enter Auth Username:");
  (void)c.SendTerminate();  // ignored by the child either way
  EXPECT_EQ(c.Wait(300), std::nullopt);
  EXPECT_TRUE(c.Kill());
  std::optional<int> code = c.Wait(10000);
  ASSERT_TRUE(code);
  EXPECT_NE(*code, 0);
  EXPECT_FALSE(c.Kill());  // already ended
}

// A pipe made for someone else must not stay open in a child started
// meanwhile: closing our end has to break it at once.
TEST(ChildProcess, OnlyItsOwnHandlesReachAChild) {
  auto stray = MakePipe(PipeUse::ChildOutput);
  auto in = MakePipe(PipeUse::ChildInput);
  auto out = MakePipe(PipeUse::ChildOutput);
  ASSERT_TRUE(stray && in && out);
  int error = 0;
  ChildProcess c = StartHiddenChild(Quoted(ChildPath()) + " prompt volan_test_exit_event_3",
                                    ChildStdio{&in->read, &out->write, &out->write}, &error);
  KillOnExit guard{c};
  ASSERT_TRUE(c.Valid()) << error;
  ChildProcess bare = StartHiddenChild(Quoted(ChildPath()) + " prompt volan_test_exit_event_4",
                                       ChildStdio{}, &error);
  KillOnExit bareGuard{bare};
  ASSERT_TRUE(bare.Valid()) << error;
  ReadUntil(out->read, "Enter Auth Username:");  // the child runs
  stray->write.Close();
  EXPECT_TRUE(WaitPipe(stray->read, 2000));
  EXPECT_EQ(PeekPipe(stray->read, nullptr, 0).status, PipeStatus::Broken);
  (void)c.Kill();
  (void)bare.Kill();
  EXPECT_TRUE(c.Wait(10000));
  EXPECT_TRUE(bare.Wait(10000));
}

// A program that started a child and then dies as in a crash: a child tied
// to it goes too, an untied one runs on (and the record ends it). The child's
// standard error is our pipe, so the pipe breaks only once it is gone.
TEST(ChildProcess, AChildTiedToItsStarterEndsWhenTheStarterDiesAbruptly) {
  struct Case {
    bool tied;
    int event;
  };
  for (const Case& c : {Case{true, 5}, Case{false, 6}}) {
    SCOPED_TRACE(c.tied ? "tied" : "untied");
    const TempDir dir;
    const std::string event = "volan_test_exit_event_" + std::to_string(c.event);
    const std::string record = dir.File("child.pid");
    auto out = MakePipe(PipeUse::ChildOutput);
    ASSERT_TRUE(out);
    int error = 0;
    ChildProcess starter = StartHiddenChild(Quoted(ChildPath()) + " orphan " + event + " " +
                                                Quoted(record) + (c.tied ? "" : " untied"),
                                            ChildStdio{nullptr, &out->write, nullptr}, &error);
    KillOnExit guard{starter};
    ASSERT_TRUE(starter.Valid()) << error;
    out->write.Close();
    // Printed once the child said it waits.
    const std::string seen = ReadUntil(out->read, "ready");
    ASSERT_NE(seen.find("ready"), std::string::npos) << seen;
    ASSERT_TRUE(starter.Wait(10000)) << "the starter did not die";

    bool gone = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(c.tied ? 10 : 1);
    char buf[256];
    while (!gone && std::chrono::steady_clock::now() < end) {
      if (!WaitPipe(out->read, 100)) continue;
      PeekResult r = PeekPipe(out->read, buf, sizeof buf);
      size_t got = 0;
      if (r.status != PipeStatus::Ok)
        gone = true;
      else if (r.available > 0)
        (void)ReadPipe(out->read, buf, sizeof buf, &got);
    }
    EXPECT_EQ(gone, c.tied) << (c.tied ? "the child outlived its starter"
                                       : "an untied child ended with its starter");
    // The record ends a child left running (a tied one may still be on its
    // way out: no claim there), and is gone after.
    const bool ended = EndRecordedChild(record, 500);
    if (!gone) {
      EXPECT_TRUE(ended);
      if (!ended) (void)SignalNamedEvent(event);  // Windows: its stop request
    }
    EXPECT_FALSE(PathExists(record));
  }
}

TEST(ChildProcess, MissingProgramFailsWithAnErrorNumber) {
  int error = 0;
  ChildProcess c = StartHiddenChild("no_such_program_volan_xyz --flag", ChildStdio{}, &error);
  EXPECT_FALSE(c.Valid());
  EXPECT_NE(error, 0);
  ChildProcess blank = StartHiddenChild("   ", ChildStdio{}, &error);
  EXPECT_FALSE(blank.Valid());
  EXPECT_NE(error, 0);
}

TEST(SplitCommandLine, FollowsTheWindowsRules) {
  struct Case {
    const char* line;
    std::vector<std::string> args;
  } cases[] = {
      {"openvpn.exe  --config client.ovpn --service volanacc_exit_event 0",
       {"openvpn.exe", "--config", "client.ovpn", "--service", "volanacc_exit_event", "0"}},
      {"rundll32.exe cmroute.dll,SetRoutes /STATIC_FILE_NAME addroute.tem  "
       "/DONT_REQUIRE_URL/IPHLPAPI_ACCESS_DENIED_OK",
       {"rundll32.exe", "cmroute.dll,SetRoutes", "/STATIC_FILE_NAME", "addroute.tem",
        "/DONT_REQUIRE_URL/IPHLPAPI_ACCESS_DENIED_OK"}},
      {"\"C:\\Program Files\\x.exe\" a\tb", {"C:\\Program Files\\x.exe", "a", "b"}},
      {"a\\\\\"b c\"", {"a\\b c"}},
      {"a\\\"b", {"a\"b"}},
      {"a\\b\\\\c", {"a\\b\\\\c"}},
      {"\"a \"\"q\"\" b\"", {"a \"q\" b"}},
      {"\"\"", {""}},
      {"", {}},
      {"  \t ", {}},
      {"\"unterminated arg", {"unterminated arg"}},
      {"x; rm -rf / $(id)", {"x;", "rm", "-rf", "/", "$(id)"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

}  // namespace
