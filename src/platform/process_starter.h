#pragma once
// Starting hidden children, as a seam: the program starts them with
// StartHiddenChild (process.h); tests install a fake
// (tests/fakes/fake_process_starter.h).
//
// Threads: any; install only while no other thread starts a child.
#include <memory>
#include <string>

#include "platform/process.h"

namespace platform {

class ProcessStarter {
 public:
  virtual ~ProcessStarter() = default;
  // As StartHiddenChild.
  virtual ChildProcess Start(const std::string& commandLine, const ChildStdio& stdio,
                             int* error) = 0;
};

// StartHiddenChild itself.
std::unique_ptr<ProcessStarter> MakeSystemProcessStarter();

// The starter in use: the system's unless another was installed. The
// installed one lives until the next install (nullptr restores the
// system's).
ProcessStarter& CurrentProcessStarter();
void InstallProcessStarter(std::unique_ptr<ProcessStarter> starter);

}  // namespace platform
