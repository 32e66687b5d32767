/*
 * Backs MachineStore with the registry under HKEY_LOCAL_MACHINE. Every call opens the key afresh,
 * does one registry operation and closes the key, so no handle is held between calls.
 * Multi-strings are read and written with the narrow A calls, so their bytes stay in the ANSI code
 * page. The other calls take wide names.
 */
#include <windows.h>

#include <memory>
#include <vector>

#include "platform/machine_store.h"
#include "platform/win/wide.h"

namespace platform {

namespace {

// Opens with full access. Any failure, whether the key is missing or access is refused, gives
// nullptr.
HKEY OpenKey(std::string_view key) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, win::Widen(key).c_str(), 0, KEY_ALL_ACCESS, &h) !=
      ERROR_SUCCESS)
    return nullptr;
  return h;
}

class RegistryMachineStore final : public MachineStore {
 public:
  MachineValue Read(std::string_view key, std::string_view name, std::size_t max_bytes) override;
  bool KeyOpens(std::string_view key) override;
  bool WriteDword(std::string_view key, std::string_view name, std::uint32_t value) override;
  bool WriteMultiString(std::string_view key, std::string_view name, std::string_view bytes) override;
  bool CreateKey(std::string_view key) override;
  bool DeleteValue(std::string_view key, std::string_view name) override;
};

// True only when the key opens with full access, so a key readable but not writable counts as not
// opening.
bool RegistryMachineStore::KeyOpens(std::string_view key) {
  HKEY h = OpenKey(key);
  if (!h) return false;
  RegCloseKey(h);
  return true;
}

MachineValue RegistryMachineStore::Read(std::string_view key, std::string_view name,
                                        std::size_t max_bytes) {
  MachineValue v;
  HKEY h = OpenKey(key);
  if (!h) {
    v.status = MachineStatus::NoKey;
    return v;
  }
  // The narrow call, so multi-string data comes in the ANSI code page.
  std::vector<BYTE> buf(max_bytes + 1, 0);
  // size goes in as the buffer capacity and comes back as the bytes stored. The buffer's extra
  // trailing zero byte is never counted.
  DWORD size = static_cast<DWORD>(max_bytes);
  DWORD type = 0;
  LONG rc = RegQueryValueExA(h, std::string(name).c_str(), nullptr, &type, buf.data(), &size);
  RegCloseKey(h);
  // Other results, such as a value longer than max_bytes, leave the status as MachineValue sets it
  // by default.
  if (rc == ERROR_FILE_NOT_FOUND) {
    v.status = MachineStatus::NoValue;
  } else if (rc == ERROR_SUCCESS) {
    v.status = MachineStatus::Ok;
    v.bytes.assign(reinterpret_cast<const char*>(buf.data()), size);
  }
  return v;
}

bool RegistryMachineStore::WriteDword(std::string_view key, std::string_view name,
                                      std::uint32_t value) {
  HKEY h = OpenKey(key);
  if (!h) return false;
  DWORD d = value;
  LONG rc = RegSetValueExW(h, win::Widen(name).c_str(), 0, REG_DWORD,
                           reinterpret_cast<const BYTE*>(&d), sizeof d);
  RegCloseKey(h);
  return rc == ERROR_SUCCESS;
}

bool RegistryMachineStore::WriteMultiString(std::string_view key, std::string_view name,
                                            std::string_view bytes) {
  HKEY h = OpenKey(key);
  if (!h) return false;
  LONG rc = RegSetValueExA(h, std::string(name).c_str(), 0, REG_MULTI_SZ,
                           reinterpret_cast<const BYTE*>(bytes.data()),
                           static_cast<DWORD>(bytes.size()));
  RegCloseKey(h);
  return rc == ERROR_SUCCESS;
}

bool RegistryMachineStore::CreateKey(std::string_view key) {
  HKEY h = nullptr;
  // Also succeeds when the key already exists, returning that key opened.
  if (RegCreateKeyW(HKEY_LOCAL_MACHINE, win::Widen(key).c_str(), &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

bool RegistryMachineStore::DeleteValue(std::string_view key, std::string_view name) {
  HKEY h = OpenKey(key);
  if (!h) return false;
  LONG rc = RegDeleteValueW(h, win::Widen(name).c_str());
  RegCloseKey(h);
  // A value that was never there counts as deleted.
  return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

}  // namespace

std::unique_ptr<MachineStore> MakeSystemMachineStore() {
  return std::make_unique<RegistryMachineStore>();
}

}  // namespace platform
