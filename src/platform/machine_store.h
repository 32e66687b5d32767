#pragma once
// Machine-wide values of the program. Windows: the registry under
// HKEY_LOCAL_MACHINE. Linux has no registry: the same keys and values live in
// one INI file of the program, /var/lib/volan/machine.ini (a section per key,
// each value with its type), so the logic above runs unchanged.
//
// Threads: any; calls are not atomic with respect to each other.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

enum class MachineStatus {
  Ok,
  NoKey,    // the key cannot be opened (missing, or no rights)
  NoValue,  // the key opens but holds no such value
  Failed,   // any other failure
};

struct MachineValue {
  MachineStatus status = MachineStatus::Failed;
  std::string bytes;  // the value's raw data (REG_DWORD: 4 bytes, little end first)
};

// The store behind the functions below. Tests install a fake
// (tests/fakes/fake_machine_store.h); the program never does.
class MachineStore {
 public:
  virtual ~MachineStore() = default;
  virtual MachineValue Read(std::string_view key, std::string_view name, std::size_t max_bytes) = 0;
  [[nodiscard]] virtual bool KeyOpens(std::string_view key) = 0;
  [[nodiscard]] virtual bool WriteDword(std::string_view key, std::string_view name, std::uint32_t value) = 0;
  [[nodiscard]] virtual bool WriteMultiString(std::string_view key, std::string_view name, std::string_view bytes) = 0;
  [[nodiscard]] virtual bool CreateKey(std::string_view key) = 0;
  [[nodiscard]] virtual bool DeleteValue(std::string_view key, std::string_view name) = 0;
};

// The system's store: the registry, or the Linux file above.
std::unique_ptr<MachineStore> MakeSystemMachineStore();

// The store in use: the system's unless another was installed. Install only
// while no other thread uses the store; the installed one lives until the
// next install (nullptr restores the system's).
MachineStore& CurrentMachineStore();
void InstallMachineStore(std::unique_ptr<MachineStore> store);

// The calls below go to CurrentMachineStore().

// Reads at most max_bytes of the value; a longer value fails (the registry's
// ERROR_MORE_DATA). Multi-string data is in the ANSI code page.
MachineValue ReadMachineValue(std::string_view key, std::string_view name, std::size_t max_bytes);

// Whether the key can be opened with full access.
[[nodiscard]] bool MachineKeyOpens(std::string_view key);

[[nodiscard]] bool WriteMachineDword(std::string_view key, std::string_view name, std::uint32_t value);
// `bytes`: the strings, each ending in NUL, then one more NUL (REG_MULTI_SZ).
[[nodiscard]] bool WriteMachineMultiString(std::string_view key, std::string_view name, std::string_view bytes);

// Creates the key (and its parents) when missing (RegCreateKeyW).
[[nodiscard]] bool CreateMachineKey(std::string_view key);
// Removes one value (RegDeleteValueW); true when it is gone.
[[nodiscard]] bool DeleteMachineValue(std::string_view key, std::string_view name);

}  // namespace platform
