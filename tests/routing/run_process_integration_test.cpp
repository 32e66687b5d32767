// RunProcess starting real children (the test child program): the current
// directory, which is ExeDir again after every start, also when several
// threads start children at once, and the OpenVPN-like dialogue over the
// given handles.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "platform/named_event.h"
#include "platform/pipe.h"
#include "platform/process_info.h"
#include "routing/run_process.h"
#include "temp_tree.h"

namespace {

const std::string kChild = std::string("volan_test_child") + VOLAN_EXE_SUFFIX;

std::string ChildBinary() {
  std::string self = platform::ModuleFileName();
  std::string dir = self.substr(0, self.rfind(platform::DirSeparator()) + 1);
  return dir + ".." + platform::DirSeparator() + "platform" + platform::DirSeparator() +
         kChild;
}

std::string ExeDirNoSep() {
  std::string d = ExeDir();
  d.pop_back();
  return d;
}

// Puts the test child into ExeDir/<folder>.
void InstallChild(const TempTree& t, const std::string& folder) {
  std::filesystem::create_directories(platform::U8Path(t.Path(folder)));
  std::filesystem::copy_file(platform::U8Path(ChildBinary()),
                             platform::U8Path(t.Path(folder) + platform::DirSeparator() + kChild),
                             std::filesystem::copy_options::overwrite_existing);
}

std::string ReadAll(const platform::PipeEnd& r) {
  std::string out;
  char buf[1024];
  size_t got = 0;
  while (platform::ReadPipe(r, buf, sizeof buf, &got) == platform::PipeStatus::Ok)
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

// Reads until `marker` shows up or the pipe breaks.
std::string ReadUntil(const platform::PipeEnd& r, const std::string& marker) {
  std::string out;
  char buf[1024];
  size_t got = 0;
  while (out.find(marker) == std::string::npos &&
         platform::ReadPipe(r, buf, sizeof buf, &got) == platform::PipeStatus::Ok)
    out.append(buf, got);
  return out;
}

TEST(RunProcess, CurrentDirectoryIsExeDirAfterEveryStart) {
  TempTree t;
  InstallChild(t, "openvpn");
  t.Write("route/cmroute.dll", "x");
  struct Case {
    const char* folder;
    const char* required;
    bool starts;
  } cases[] = {
      {"openvpn", kChild.c_str(), true},
      {"openvpn", "missing.exe", false},
      {"no_such_folder", kChild.c_str(), false},
      {"route", "cmroute.dll", false},  // the file is there, the program is not
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(platform::SetCurrentDir(platform::PathToUtf8(std::filesystem::temp_directory_path())));
    platform::ChildProcess p =
        RunProcess(kChild + " exit 3", c.folder, nullptr, nullptr, nullptr, c.required);
    EXPECT_EQ(p.Valid(), c.starts) << c.folder << " " << c.required;
    if (p.Valid()) {
      EXPECT_EQ(p.Wait(10000), 3);
    } else {
      EXPECT_NE(RunProcessLastError(), 0);
    }
    EXPECT_EQ(platform::CurrentDir(), ExeDirNoSep()) << c.folder;
  }
}

// The OpenVPN-like dialogue through RunProcess: prompts on standard error,
// answers on standard input, then a stop request (Windows: the named event
// the child watches; Linux: SIGTERM).
TEST(RunProcess, ChildGetsTheGivenHandlesAndStartsInItsFolder) {
  TempTree t;
  InstallChild(t, "openvpn");
  const std::string event = "volan_run_process_event";
  auto in = platform::MakePipe(platform::PipeUse::ChildTerminal);
  auto out = platform::MakePipe(platform::PipeUse::ChildOutput);
  ASSERT_TRUE(in && out);
  platform::ChildProcess p = RunProcess(kChild + " prompt " + event, "openvpn", &in->read,
                                        &out->write, &out->write, kChild);
  KillOnExit guard{p};
  ASSERT_TRUE(p.Valid());
  in->read.Close();
  out->write.Close();
  std::string seen = ReadUntil(out->read, "Enter Auth Username:");
  EXPECT_NE(seen.find("starting in " + t.Path("openvpn") + "\r\n"), std::string::npos) << seen;
  ASSERT_EQ(platform::WritePipe(in->write, "bob\r\n"), platform::PipeStatus::Ok);
  ReadUntil(out->read, "Enter Auth Password:");
  ASSERT_EQ(platform::WritePipe(in->write, "pw\r\n"), platform::PipeStatus::Ok);
  in->write.Close();
  seen = ReadUntil(out->read, "Initialization Sequence Completed");
  EXPECT_NE(seen.find("user=[bob] pass=[pw]"), std::string::npos) << seen;
  ASSERT_TRUE(platform::SignalNamedEvent(event) || p.SendTerminate());
  EXPECT_EQ(p.Wait(10000), 0);
  EXPECT_NE(ReadAll(out->read).find("process exiting"), std::string::npos);
}

// Starts from two threads at once: each child must start in its own folder.
TEST(RunProcess, ConcurrentStartsNeverSeeEachOthersFolder) {
  TempTree t;
  InstallChild(t, "a");
  InstallChild(t, "b");
  constexpr int kRounds = 6;
  std::string results[2];
  auto worker = [&](int i) {
    const std::string folder = i ? "b" : "a";
    for (int k = 0; k < kRounds; ++k) {
      auto out = platform::MakePipe(platform::PipeUse::ChildOutput);
      if (!out) return;
      platform::ChildProcess p =
          RunProcess(kChild + " info", folder, nullptr, &out->write, nullptr, kChild);
      out->write.Close();
      if (!p.Valid()) continue;
      results[i] += ReadAll(out->read);
      p.Wait(10000);
    }
  };
  std::thread a(worker, 0), b(worker, 1);
  a.join();
  b.join();
  for (int i = 0; i < 2; ++i) {
    const std::string mine = "cwd=" + t.Path(i ? "b" : "a") + "\r\n";
    size_t count = 0;
    for (size_t pos = results[i].find("cwd="); pos != std::string::npos;
         pos = results[i].find("cwd=", pos + 1)) {
      EXPECT_EQ(results[i].compare(pos, mine.size(), mine), 0) << results[i];
      ++count;
    }
    EXPECT_EQ(count, static_cast<size_t>(kRounds));
  }
  EXPECT_EQ(platform::CurrentDir(), ExeDirNoSep());
}

}  // namespace
