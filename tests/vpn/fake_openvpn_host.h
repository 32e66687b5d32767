#pragma once
// A scripted stand-in for the system side of the OpenVPN connector: the
// adapter answers, whether OpenVPN starts, what it prints (and things to do
// between two pieces of output, on the reading thread), and a record of every
// call in order. The connector's thread bodies are called directly by the
// test; a test that runs a second thread against it (a Disconnect racing the
// end) is safe too: the record is kept under a lock, and read once the
// threads are done.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "vpn/openvpn_host.h"

struct FakeStep {
  std::string output;            // printed by OpenVPN, or
  std::function<void()> action;  // done at this point of the reading
};

class FakeOpenVpnHost : public OpenVpnHost {
 public:
  Adapter adapter = Adapter::Present;
  bool canInstall = true;
  Install install = Install::Installed;
  bool starts = true;
  bool errorWord = true;  // the Windows rule; false: the Linux table
  std::vector<FakeStep> script;

  std::vector<std::string> calls;  // "find", "install", "start", "signal", "add0", ...
  bool running = false;
  std::mutex lock;  // over calls and running

  void Record(const std::string& call) {
    std::lock_guard<std::mutex> hold(lock);
    calls.push_back(call);
  }
  Adapter FindAdapter() override {
    Record("find");
    return adapter;
  }
  bool CanInstallDriver() const override { return canInstall; }
  Install InstallDriver() override {
    Record("install");
    return install;
  }
  bool StopsOnErrorWord() const override { return errorWord; }
  std::unique_ptr<OpenVpnChild> StartOpenVpn(const std::string& user,
                                             const std::string& password) override;
  bool SignalExit() override {
    std::lock_guard<std::mutex> hold(lock);
    calls.push_back(running ? "signal" : "signal-none");
    return running;
  }
  void AddRoute(int set) override { Record("add" + std::to_string(set)); }
  bool DeleteRoute() override {
    Record("delete");
    return true;
  }
};

class FakeOpenVpnChild : public OpenVpnChild {
 public:
  explicit FakeOpenVpnChild(FakeOpenVpnHost* host) : host_(host) {}
  ~FakeOpenVpnChild() override { host_->Record("collected"); }

  bool ReadOutput(std::string* chunk) override {
    while (next_ < host_->script.size()) {
      const FakeStep& step = host_->script[next_++];
      if (step.action) {
        step.action();
        continue;
      }
      *chunk = step.output;
      return true;
    }
    std::lock_guard<std::mutex> hold(host_->lock);
    host_->running = false;
    host_->calls.push_back("ended");
    return false;
  }
  void Answer(std::string_view text) override {
    host_->Record("answer " + std::string(text));
  }
  void AnswerSecret(std::string_view text) override {
    host_->Record("secret " + std::string(text));
  }
  void CloseInput() override { host_->Record("close-input"); }

 private:
  FakeOpenVpnHost* host_;
  size_t next_ = 0;
};

// Like the Windows host: the credentials come through the prompts.
inline std::unique_ptr<OpenVpnChild> FakeOpenVpnHost::StartOpenVpn(const std::string&,
                                                                   const std::string&) {
  std::lock_guard<std::mutex> hold(lock);
  calls.push_back("start");
  if (!starts) return nullptr;
  running = true;
  return std::make_unique<FakeOpenVpnChild>(this);
}
