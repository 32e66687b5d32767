#pragma once
// Machine-wide values of the program. Windows: the registry under
// HKEY_LOCAL_MACHINE. Linux has no registry: the same keys and values live in
// one INI file of the program, /var/lib/volan/machine.ini (a section per key,
// each value with its type), so the logic above runs unchanged.
//
// Threads: any; calls are not atomic with respect to each other.
#include <cstddef>
#include <cstdint>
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

// Linux only: where the values live (tests point it at a temporary file).
// Windows ignores it.
void SetMachineStoreFile(const std::string& path);

}  // namespace platform
