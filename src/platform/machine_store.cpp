/*
 * Holds the process's one MachineStore, made on first use from MakeSystemMachineStore or set by
 * InstallMachineStore. The forwarding functions below reach it through CurrentMachineStore. The
 * mutex guards only the choice of store: the reference is used after the lock is released, so an
 * install while another thread calls would destroy the store under it.
 */
#include "platform/machine_store.h"

#include <mutex>

namespace platform {
namespace {

// The mutex and the slot are deliberately never freed, so they stay usable during static
// destruction at exit.
std::mutex& Guard() {
  static std::mutex& m = *new std::mutex;
  return m;
}

std::unique_ptr<MachineStore>& Slot() {
  static std::unique_ptr<MachineStore>& store = *new std::unique_ptr<MachineStore>;
  return store;
}

}  // namespace

MachineStore& CurrentMachineStore() {
  std::lock_guard<std::mutex> hold(Guard());
  if (!Slot()) Slot() = MakeSystemMachineStore();
  return *Slot();
}

void InstallMachineStore(std::unique_ptr<MachineStore> store) {
  std::lock_guard<std::mutex> hold(Guard());
  // Installing nullptr puts back a fresh system store instead of leaving the slot empty.
  Slot() = store ? std::move(store) : MakeSystemMachineStore();
}

MachineValue ReadMachineValue(std::string_view key, std::string_view name, std::size_t max_bytes) {
  return CurrentMachineStore().Read(key, name, max_bytes);
}
bool MachineKeyOpens(std::string_view key) { return CurrentMachineStore().KeyOpens(key); }
bool WriteMachineDword(std::string_view key, std::string_view name, std::uint32_t value) {
  return CurrentMachineStore().WriteDword(key, name, value);
}
bool WriteMachineMultiString(std::string_view key, std::string_view name, std::string_view bytes) {
  return CurrentMachineStore().WriteMultiString(key, name, bytes);
}
bool CreateMachineKey(std::string_view key) { return CurrentMachineStore().CreateKey(key); }
bool DeleteMachineValue(std::string_view key, std::string_view name) {
  return CurrentMachineStore().DeleteValue(key, name);
}

}  // namespace platform
