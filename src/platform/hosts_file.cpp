#include "platform/hosts_file.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>

#include "platform/fs.h"
#include "platform/hosts_path.h"

namespace platform {
namespace {

// A hosts file bigger than this is somebody else's business: it is left as
// it is rather than read in part.
constexpr std::uintmax_t kMaxHostsBytes = 64u << 20;

class FileAt final : public HostsFile {
 public:
  explicit FileAt(std::string path) : path_(std::move(path)) {}

  // A file that is there but cannot be read whole is never taken for an
  // empty one: rewriting it would drop the user's lines.
  HostsRead Read(std::string* text) override {
    namespace fs = std::filesystem;
    const fs::path p = U8Path(path_);
    std::error_code ec;
    const fs::file_status st = fs::status(p, ec);
    if (st.type() == fs::file_type::not_found) return HostsRead::Missing;
    if (st.type() != fs::file_type::regular) return HostsRead::Unreadable;
    std::ifstream in(p, std::ios::binary);
    if (!in) return HostsRead::Unreadable;
    char buf[65536];
    while (in.read(buf, sizeof buf).gcount() > 0) {
      text->append(buf, static_cast<size_t>(in.gcount()));
      if (text->size() > kMaxHostsBytes) return HostsRead::Unreadable;
    }
    return in.bad() ? HostsRead::Unreadable : HostsRead::Read;
  }

  bool Write(std::string_view text) override {
    namespace fs = std::filesystem;
    const fs::path p = U8Path(path_);
    std::error_code ec;
    auto perms = fs::status(p, ec).permissions();
    if (!ec && (perms & fs::perms::owner_write) == fs::perms::none)
      fs::permissions(p, fs::perms::owner_write, fs::perm_options::add, ec);
    return WriteFileBytes(path_, text);
  }

 private:
  std::string path_;
};

// The system folder could not be obtained: nothing to read or write.
class NoFile final : public HostsFile {
 public:
  HostsRead Read(std::string*) override { return HostsRead::Unreadable; }
  bool Write(std::string_view) override { return false; }
};

std::mutex& Guard() {
  static std::mutex& m = *new std::mutex;
  return m;
}

std::unique_ptr<HostsFile>& Slot() {
  static std::unique_ptr<HostsFile>& file = *new std::unique_ptr<HostsFile>;
  return file;
}

}  // namespace

std::unique_ptr<HostsFile> MakeHostsFileAt(std::string path) {
  return std::make_unique<FileAt>(std::move(path));
}

std::unique_ptr<HostsFile> MakeSystemHostsFile() {
  std::optional<std::string> path = SystemHostsFile();
  if (!path) return std::make_unique<NoFile>();
  return MakeHostsFileAt(std::move(*path));
}

HostsFile& CurrentHostsFile() {
  std::lock_guard<std::mutex> hold(Guard());
  if (!Slot()) Slot() = MakeSystemHostsFile();
  return *Slot();
}

void InstallHostsFile(std::unique_ptr<HostsFile> file) {
  std::lock_guard<std::mutex> hold(Guard());
  Slot() = file ? std::move(file) : MakeSystemHostsFile();
}

}  // namespace platform
