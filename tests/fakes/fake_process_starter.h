#pragma once
// A process starter that starts nothing: it notes each start (the command
// line, the current directory at that moment, the handles asked for) and
// fails it with `error`, as the OS does for a program it cannot run. Test
// thread only.
#include <memory>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/process_starter.h"

class FakeProcessStarter final : public platform::ProcessStarter {
 public:
  struct Started {
    std::string commandLine;
    std::string currentDir;
    platform::ChildStdio stdio;
  };
  std::vector<Started> starts;
  int error = 2;

  platform::ChildProcess Start(const std::string& commandLine,
                               const platform::ChildStdio& stdio, int* errorOut) override {
    starts.push_back({commandLine, platform::CurrentDir(), stdio});
    *errorOut = error;
    return {};
  }
};

// Installs a starter for one test and puts the system's back afterwards.
class ScopedProcessStarter {
 public:
  ScopedProcessStarter() {
    auto starter = std::make_unique<FakeProcessStarter>();
    starter_ = starter.get();
    platform::InstallProcessStarter(std::move(starter));
  }
  ~ScopedProcessStarter() { platform::InstallProcessStarter(nullptr); }
  ScopedProcessStarter(const ScopedProcessStarter&) = delete;
  ScopedProcessStarter& operator=(const ScopedProcessStarter&) = delete;
  FakeProcessStarter* operator->() { return starter_; }

 private:
  FakeProcessStarter* starter_ = nullptr;
};
