/*
 * Holds the process-wide starter behind a mutex. CurrentProcessStarter fills it on first use with
 * the system starter, which calls StartHiddenChild, and InstallProcessStarter replaces it.
 */
#include "platform/process_starter.h"

#include <mutex>

namespace platform {
namespace {

class SystemStarter final : public ProcessStarter {
 public:
  ChildProcess Start(const std::string& commandLine, const ChildStdio& stdio,
                     int* error) override {
    return StartHiddenChild(commandLine, stdio, error);
  }
};

std::mutex& Guard() {
  // The mutex and the slot are allocated and never freed, so they outlive static destruction and
  // stay usable during it.
  static std::mutex& m = *new std::mutex;
  return m;
}

std::unique_ptr<ProcessStarter>& Slot() {
  static std::unique_ptr<ProcessStarter>& starter = *new std::unique_ptr<ProcessStarter>;
  return starter;
}

}  // namespace

std::unique_ptr<ProcessStarter> MakeSystemProcessStarter() {
  return std::make_unique<SystemStarter>();
}

ProcessStarter& CurrentProcessStarter() {
  std::lock_guard<std::mutex> hold(Guard());
  if (!Slot()) Slot() = MakeSystemProcessStarter();
  return *Slot();
}

void InstallProcessStarter(std::unique_ptr<ProcessStarter> starter) {
  std::lock_guard<std::mutex> hold(Guard());
  Slot() = starter ? std::move(starter) : MakeSystemProcessStarter();
}

}  // namespace platform
