#pragma once
// System tools that touch nothing: each call is noted and answered with the
// result the test set. The removal calls `started` like the real tools do
// once the tool runs. Calls may come from a worker: the log is locked.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/system_tools.h"

class FakeSystemTools final : public platform::SystemTools {
 public:
  platform::AutorunResult autorunResult = platform::AutorunResult::Ok;
  bool openHostsResult = true;
  platform::DnsFlushResult flushResult = platform::DnsFlushResult::Started;
  platform::AdapterRemoval removalResult = platform::AdapterRemoval::Removed;
  bool restartResult = true;

  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> lock(m_);
    return calls_;
  }

  platform::AutorunResult SetAutorun(bool on) override {
    Note(on ? "autorun on" : "autorun off");
    return autorunResult;
  }
  bool OpenHostsFile() override {
    Note("open hosts");
    return openHostsResult;
  }
  platform::DnsFlushResult FlushDnsCache() override {
    Note("flush dns");
    return flushResult;
  }
  platform::AdapterRemoval RemoveTunnelAdapters(const std::string& openVpnDir,
                                                const std::function<void()>& started) override {
    Note("remove adapters in " + openVpnDir);
    if (removalResult != platform::AdapterRemoval::NotStarted && started) started();
    return removalResult;
  }
  bool RestartComputer() override {
    Note("restart");
    return restartResult;
  }

 private:
  void Note(std::string what) {
    std::lock_guard<std::mutex> lock(m_);
    calls_.push_back(std::move(what));
  }
  std::mutex m_;
  std::vector<std::string> calls_;
};

// Installs fake tools for one test and puts the system's back afterwards.
class ScopedSystemTools {
 public:
  ScopedSystemTools() {
    auto tools = std::make_unique<FakeSystemTools>();
    tools_ = tools.get();
    platform::InstallSystemTools(std::move(tools));
  }
  ~ScopedSystemTools() { platform::InstallSystemTools(nullptr); }
  ScopedSystemTools(const ScopedSystemTools&) = delete;
  ScopedSystemTools& operator=(const ScopedSystemTools&) = delete;
  FakeSystemTools* operator->() { return tools_; }

 private:
  FakeSystemTools* tools_ = nullptr;
};
