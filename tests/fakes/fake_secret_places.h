#pragma once
// Secret places for tests: a key file of the test's choosing (none until
// one is set), the Secret Service refused unless allowed, and a settable
// limit per keyring call. Set on the test thread; a worker of the code
// under test may read at any time.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "platform/secret_places.h"

class FakeSecretPlaces final : public platform::SecretPlaces {
 public:
  void UseKeyFile(std::string path) {
    std::lock_guard<std::mutex> hold(mutex_);
    keyFile_ = std::move(path);
  }
  void AllowService(bool allow) { allowService_ = allow; }
  void LimitServiceCalls(std::chrono::milliseconds limit) { limitMs_ = limit.count(); }

  std::string KeyFile() override {
    std::lock_guard<std::mutex> hold(mutex_);
    return keyFile_;
  }
  bool ServiceAllowed() override { return allowService_; }
  std::chrono::milliseconds ServiceTimeout() override {
    return std::chrono::milliseconds(limitMs_.load());
  }

 private:
  std::mutex mutex_;
  std::string keyFile_;
  std::atomic<bool> allowService_{false};
  std::atomic<long long> limitMs_{5000};
};

// Installs fake places for one test and puts the system's back afterwards.
class ScopedSecretPlaces {
 public:
  ScopedSecretPlaces() {
    auto places = std::make_unique<FakeSecretPlaces>();
    places_ = places.get();
    platform::InstallSecretPlaces(std::move(places));
  }
  ~ScopedSecretPlaces() { platform::InstallSecretPlaces(nullptr); }
  ScopedSecretPlaces(const ScopedSecretPlaces&) = delete;
  ScopedSecretPlaces& operator=(const ScopedSecretPlaces&) = delete;
  FakeSecretPlaces* operator->() { return places_; }

 private:
  FakeSecretPlaces* places_ = nullptr;
};
