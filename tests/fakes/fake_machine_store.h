#pragma once
// An in-memory machine store with the registry's rules: values live in keys
// that must exist (CreateKey makes them), a read larger than max_bytes fails
// as ERROR_MORE_DATA does, and deleting an absent value succeeds. It never
// touches the OS. Test thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/machine_store.h"

class FakeMachineStore final : public platform::MachineStore {
 public:
  // Keys whose open is refused (no rights), as for a non-administrator.
  std::map<std::string, bool, std::less<>> refused;
  // key -> value name -> raw bytes
  std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> keys;

  platform::MachineValue Read(std::string_view key, std::string_view name,
                              std::size_t max_bytes) override {
    platform::MachineValue v;
    auto k = Open(key);
    if (k == keys.end()) {
      v.status = platform::MachineStatus::NoKey;
      return v;
    }
    auto value = k->second.find(name);
    if (value == k->second.end()) {
      v.status = platform::MachineStatus::NoValue;
    } else if (value->second.size() <= max_bytes) {
      v.status = platform::MachineStatus::Ok;
      v.bytes = value->second;
    }
    return v;
  }
  bool KeyOpens(std::string_view key) override { return Open(key) != keys.end(); }
  bool WriteDword(std::string_view key, std::string_view name, std::uint32_t value) override {
    std::string bytes;
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 255));
    return Put(key, name, bytes);
  }
  bool WriteMultiString(std::string_view key, std::string_view name,
                        std::string_view bytes) override {
    return Put(key, name, std::string(bytes));
  }
  bool CreateKey(std::string_view key) override {
    if (refused.count(key)) return false;
    keys[std::string(key)];
    return true;
  }
  bool DeleteValue(std::string_view key, std::string_view name) override {
    auto k = Open(key);
    if (k == keys.end()) return false;
    auto value = k->second.find(name);
    if (value != k->second.end()) k->second.erase(value);
    return true;
  }

 private:
  using Keys = decltype(keys);
  Keys::iterator Open(std::string_view key) {
    if (refused.count(key)) return keys.end();
    return keys.find(key);
  }
  bool Put(std::string_view key, std::string_view name, std::string bytes) {
    auto k = Open(key);
    if (k == keys.end()) return false;
    k->second[std::string(name)] = std::move(bytes);
    return true;
  }
};

// Installs a store for one test and puts the system's back afterwards.
class ScopedMachineStore {
 public:
  explicit ScopedMachineStore(std::unique_ptr<platform::MachineStore> store)
      : store_(*store) {
    platform::InstallMachineStore(std::move(store));
  }
  ~ScopedMachineStore() { platform::InstallMachineStore(nullptr); }
  ScopedMachineStore(const ScopedMachineStore&) = delete;
  ScopedMachineStore& operator=(const ScopedMachineStore&) = delete;
  platform::MachineStore& store() { return store_; }

 private:
  platform::MachineStore& store_;
};
