/*
 * Keeps machine-wide values in one INI file instead of a registry. Key and name go straight to the
 * INI calls. Each value is stored as text: "dword:" followed by a decimal number, or "multi_sz:"
 * followed by the bytes in hex. Writes make sure the file's folder exists before calling
 * IniWriteString. Read decodes the text back into the raw bytes a registry read would give, four
 * little-endian bytes for a dword. The file path is fixed at construction and shared by every
 * call.
 */
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/ini.h"
#include "platform/linux/machine_store_file.h"

namespace platform {

namespace {

// Default passed to IniReadString. Every stored value starts with "dword:" or "multi_sz:", so
// getting this text back means the name is absent.
constexpr std::string_view kMissing = "\x01missing";
constexpr char kHex[] = "0123456789abcdef";

// Returns -1 for any character that is not a hex digit, which makes Read give up on the value.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Creates the file's parent folders. Folders that already exist are not an error.
bool EnsureFolder(const std::string& file) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
  return !ec;
}

class FileMachineStore final : public MachineStore {
 public:
  explicit FileMachineStore(std::string file) : file_(std::move(file)) {}
  MachineValue Read(std::string_view key, std::string_view name, std::size_t max_bytes) override;
  bool KeyOpens(std::string_view key) override;
  bool WriteDword(std::string_view key, std::string_view name, std::uint32_t value) override;
  bool WriteMultiString(std::string_view key, std::string_view name, std::string_view bytes) override;
  bool CreateKey(std::string_view key) override;
  bool DeleteValue(std::string_view key, std::string_view name) override;

 private:
  const std::string& File() const { return file_; }
  const std::string file_;
};

// The key is ignored, since the whole file is one store.
bool FileMachineStore::KeyOpens(std::string_view) {
  // Our own store: a missing file is an empty one. Only an existing file we
  // may not read (or write) refuses.
  std::string file = File();
  return access(file.c_str(), F_OK) != 0 || access(file.c_str(), R_OK | W_OK) == 0;
}

MachineValue FileMachineStore::Read(std::string_view key, std::string_view name,
                                    std::size_t max_bytes) {
  MachineValue v;
  if (!KeyOpens(key)) {
    v.status = MachineStatus::NoKey;
    return v;
  }
  std::string text =
      IniReadString(File(), key, name, kMissing, 65536, IniEncoding::Ansi);
  if (text == kMissing) {
    v.status = MachineStatus::NoValue;
    return v;
  }
  std::string bytes;
  // Decimal after the prefix, e.g. "dword:258" becomes bytes 02 01 00 00.
  if (text.rfind("dword:", 0) == 0) {
    char* end = nullptr;
    unsigned long long n = std::strtoull(text.c_str() + 6, &end, 10);
    // No digits, trailing text or a value above 32 bits returns v without setting Ok.
    if (end == text.c_str() + 6 || *end || n > 0xffffffffull) return v;
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((n >> (8 * i)) & 255));
  } else if (text.rfind("multi_sz:", 0) == 0) {
    // Two hex digits per byte, e.g. "multi_sz:6100" gives 'a' then a zero byte. An odd digit count
    // or a non-hex digit rejects the value.
    std::string_view hex = std::string_view(text).substr(9);
    if (hex.size() % 2) return v;
    for (size_t i = 0; i < hex.size(); i += 2) {
      int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
      if (hi < 0 || lo < 0) return v;
      bytes.push_back(static_cast<char>(hi * 16 + lo));
    }
  } else {
    return v;
  }
  // A value longer than the caller's buffer returns without Ok.
  if (bytes.size() > max_bytes) return v;  // as ERROR_MORE_DATA
  v.status = MachineStatus::Ok;
  v.bytes = std::move(bytes);
  return v;
}

bool FileMachineStore::WriteDword(std::string_view key, std::string_view name,
                                  std::uint32_t value) {
  std::string file = File();
  if (!EnsureFolder(file)) return false;
  return IniWriteString(file, key, name, "dword:" + std::to_string(value), IniEncoding::Ansi);
}

bool FileMachineStore::WriteMultiString(std::string_view key, std::string_view name,
                                        std::string_view bytes) {
  std::string file = File();
  if (!EnsureFolder(file)) return false;
  // Each byte becomes two lowercase hex digits, high nibble first, e.g. 0xA5 gives "a5".
  std::string text = "multi_sz:";
  for (unsigned char c : bytes) {
    text.push_back(kHex[c >> 4]);
    text.push_back(kHex[c & 15]);
  }
  return IniWriteString(file, key, name, text, IniEncoding::Ansi);
}

// Only the folder is made here. The key itself appears with its first written value.
bool FileMachineStore::CreateKey(std::string_view) { return EnsureFolder(File()); }

bool FileMachineStore::DeleteValue(std::string_view key, std::string_view name) {
  std::string file = File();
  // With no file there is no value, so deleting counts as done.
  if (access(file.c_str(), F_OK) != 0) return true;
  return IniWriteString(file, key, name, std::nullopt, IniEncoding::Ansi);
}

}  // namespace

std::unique_ptr<MachineStore> MakeMachineStoreFile(const std::string& path) {
  return std::make_unique<FileMachineStore>(path);
}

std::unique_ptr<MachineStore> MakeSystemMachineStore() {
  return MakeMachineStoreFile("/var/lib/volan/machine.ini");
}

}  // namespace platform
