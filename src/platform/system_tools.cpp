/*
 * Keeps the process-wide SystemTools behind one mutex and reads the removal tool's output.
 * CurrentSystemTools builds the system's tools on first use, and InstallSystemTools replaces them.
 * After installing nullptr, the next CurrentSystemTools call builds the system's tools again.
 */
#include "platform/system_tools.h"

#include <mutex>

namespace platform {
namespace {

struct Installed {
  std::mutex m;
  std::unique_ptr<SystemTools> tools;
};

// Never destroyed: workers may use the tools while the process ends.
Installed& Slot() {
  static Installed& slot = *new Installed;
  return slot;
}

}  // namespace

SystemTools& CurrentSystemTools() {
  Installed& s = Slot();
  std::lock_guard<std::mutex> lock(s.m);
  if (!s.tools) s.tools = MakeSystemTools();
  return *s.tools;
}

void InstallSystemTools(std::unique_ptr<SystemTools> tools) {
  Installed& s = Slot();
  std::lock_guard<std::mutex> lock(s.m);
  s.tools = std::move(tools);
}

AdapterRemoval ClassifyAdapterRemovalOutput(const std::string& output) {
  if (output.find("No devices were removed") != std::string::npos) {
    return AdapterRemoval::NoneRemoved;
  }
  // Checked after the NoneRemoved phrase, because that phrase itself contains "removed".
  if (output.find("Removed") != std::string::npos || output.find("removed") != std::string::npos) {
    return AdapterRemoval::Removed;
  }
  return AdapterRemoval::Failed;
}

}  // namespace platform
