#pragma once
// A scripted stand-in for the system's dialer: which services open, run and
// start, what the dial call returns and which progress reports follow it (run
// on the dialing thread, after the handle was stored, as the system may do),
// error texts, whether the end of a connection can be watched, and a record
// of every call in order. The test ends a connection with EndConnection, as
// the system would signal it. Calls may come from the connector's threads;
// the record is locked.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dialer.h"

struct FakeService {
  bool opens = true;
  // Answers of successive status queries; the last one repeats. nullopt: the
  // query fails.
  std::vector<std::optional<bool>> running = {true};
  bool setAuto = true;
  bool starts = true;
};

class FakeDialer : public platform::Dialer {
 public:
  // Services not listed here do not open.
  std::map<std::string, FakeService> services = {
      {"RasAuto", {}}, {"Netman", {}}, {"TapiSrv", {}}, {"PolicyAgent", {}}, {"IKEEXT", {}}};
  std::uint32_t dialResult = 0;
  // (state, error) reports made during the dial call.
  std::vector<std::pair<int, std::uint32_t>> script;
  std::map<std::uint32_t, std::string> errorTexts;
  bool watchable = true;
  bool imports = true;
  // Runs once on the dialing thread after the next dial's reports, before
  // the dial returns (to overlap that attempt's tail with something else).
  std::function<void()> afterDial;

  // Everything that happened, in order.
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> hold(lock_);
    return calls_;
  }
  void ClearCalls() {
    std::lock_guard<std::mutex> hold(lock_);
    calls_.clear();
  }
  std::vector<platform::DialRequest> requests;
  std::vector<std::pair<platform::EntryCredentials, bool>> credentials;

  // The system reports the end of the connection being watched. False when
  // nothing watches one.
  bool EndConnection() {
    platform::DialEvent* e = nullptr;
    {
      std::lock_guard<std::mutex> hold(lock_);
      e = watched_;
      watched_ = nullptr;
    }
    if (!e) return false;
    e->Set();
    return true;
  }
  bool Watching() {
    std::lock_guard<std::mutex> hold(lock_);
    return watched_ != nullptr;
  }

  std::uint32_t Dial(const platform::DialRequest& request, platform::DialProgress progress,
                     std::atomic<std::uintptr_t>* connection) override {
    std::uintptr_t handle = 0;
    {
      std::lock_guard<std::mutex> hold(lock_);
      requests.push_back(request);
      calls_.push_back("dial " + request.entryName);
      if (dialResult != 0) return dialResult;
      handle = ++lastHandle_;
      live_.push_back(handle);
    }
    connection->store(handle);
    for (const auto& [state, error] : script) progress(state, error);
    if (afterDial) std::exchange(afterDial, nullptr)();
    return 0;
  }
  void HangUp(std::uintptr_t connection) override {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = std::find(live_.begin(), live_.end(), connection);
    calls_.push_back(it == live_.end() ? "hangup-unknown" : "hangup");
    if (it != live_.end()) live_.erase(it);
  }
  std::uint32_t SetEntryCredentials(const std::string& phonebook, const std::string& entry,
                                    const platform::EntryCredentials& c, bool clear) override {
    std::lock_guard<std::mutex> hold(lock_);
    calls_.push_back("credentials " + entry);
    credentials.push_back({c, clear});
    lastCredentialsBook = phonebook;
    return 0;
  }
  std::string lastCredentialsBook;
  std::string ErrorText(std::uint32_t error) override {
    auto it = errorTexts.find(error);
    return it == errorTexts.end() ? std::string() : it->second;
  }
  std::unique_ptr<platform::DialEvent> NewEvent() override {
    return platform::MakeInProcessEvent();  // real: the connector's threads wait on it
  }
  bool NotifyOnEnd(std::uintptr_t connection, platform::DialEvent* event) override {
    std::lock_guard<std::mutex> hold(lock_);
    calls_.push_back("watch");
    if (!watchable || std::find(live_.begin(), live_.end(), connection) == live_.end())
      return false;
    watched_ = event;
    return true;
  }

  class Service : public platform::SystemService {
   public:
    Service(FakeDialer* d, std::string name) : d_(d), name_(std::move(name)) {}
    std::optional<bool> Running() override {
      FakeService& s = d_->services[name_];
      std::optional<bool> r = s.running.empty() ? std::optional<bool>(false) : s.running[0];
      if (s.running.size() > 1) s.running.erase(s.running.begin());
      d_->Record("query " + name_);
      return r;
    }
    bool SetAutoStart() override {
      d_->Record("auto " + name_);
      return d_->services[name_].setAuto;
    }
    bool Start() override {
      d_->Record("start " + name_);
      return d_->services[name_].starts;
    }

   private:
    FakeDialer* d_;
    std::string name_;
  };
  std::unique_ptr<platform::SystemService> OpenSystemService(const std::string& name) override {
    Record("open " + name);
    auto it = services.find(name);
    if (it == services.end() || !it->second.opens) return nullptr;
    return std::make_unique<Service>(this, name);
  }
  bool ImportRootCertificate(const std::string& file) override {
    Record("import " + file);
    return imports;
  }
  void ShowMessage(const std::string& text) override { Record("message " + text); }
  void Pause(int ms) override { Record("pause " + std::to_string(ms)); }

  void Record(const std::string& what) {
    std::lock_guard<std::mutex> hold(lock_);
    calls_.push_back(what);
  }

 private:
  std::mutex lock_;
  std::vector<std::string> calls_;
  std::vector<std::uintptr_t> live_;
  std::uintptr_t lastHandle_ = 0x100;
  platform::DialEvent* watched_ = nullptr;
};
