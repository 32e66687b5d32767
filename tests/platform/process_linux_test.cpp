// Linux-only promises of child starts: a pseudo-terminal as standard input,
// a session of its own, and no descriptor but the three standard ones.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/pipe.h"
#include "platform/process.h"
#include "platform/process_info.h"

using namespace platform;

namespace {

std::string ChildPath() {
  std::string self = ModuleFileName();
  return self.substr(0, self.rfind('/') + 1) + "volan_test_child";
}

std::string RunInfo(const PipeEnd* in) {
  auto out = MakePipe(PipeUse::ChildOutput);
  EXPECT_TRUE(out);
  int error = 0;
  ChildProcess c =
      StartHiddenChild("\"" + ChildPath() + "\" info", ChildStdio{in, &out->write, &out->write},
                       &error);
  EXPECT_TRUE(c.Valid()) << error;
  out->write.Close();
  std::string text;
  char buf[512];
  size_t got;
  while (ReadPipe(out->read, buf, sizeof buf, &got) == PipeStatus::Ok) text.append(buf, got);
  EXPECT_EQ(c.Wait(10000), 0);
  return text;
}

TEST(ChildProcessLinux, OnlyStandardDescriptorsOwnSessionAndTerminalWhenAsked) {
  // An inheritable descriptor of ours that must not reach the child.
  int stray = open("/dev/null", O_RDONLY);
  ASSERT_GE(stray, 0);
  auto plain = MakePipe(PipeUse::ChildInput);
  auto tty = MakePipe(PipeUse::ChildTerminal);
  ASSERT_TRUE(plain && tty);
  std::string a = RunInfo(&plain->read);
  std::string b = RunInfo(&tty->read);
  std::string c = RunInfo(nullptr);
  close(stray);
  EXPECT_NE(a.find("tty=0 session=1 fds=0,1,2\r\n"), std::string::npos) << a;
  EXPECT_NE(b.find("tty=1 session=1 fds=0,1,2\r\n"), std::string::npos) << b;
  EXPECT_NE(c.find("tty=0 session=1 fds=0,1,2\r\n"), std::string::npos) << c;
}

TEST(ChildProcessLinux, AReleasedChildLeavesNoZombie) {
  int error = 0;
  ChildProcess c = StartHiddenChild("\"" + ChildPath() + "\" exit 0", ChildStdio{}, &error);
  ASSERT_TRUE(c.Valid());
  long pid = c.Id();
  c.Release();
  // The reaper collects it; /proc/<pid> disappears.
  std::string proc = "/proc/" + std::to_string(pid);
  for (int i = 0; i < 200 && access(proc.c_str(), F_OK) == 0; ++i) usleep(10000);
  EXPECT_NE(access(proc.c_str(), F_OK), 0);
}

}  // namespace
