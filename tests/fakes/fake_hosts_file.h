#pragma once
// An in-memory hosts file: missing until written (or given a text), and
// unreadable or refusing writes on demand. Unreadable still takes writes, as
// a file with write access only does. Counts the writes. Never touches the
// OS. Test thread only.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/hosts_file.h"

class FakeHostsFile final : public platform::HostsFile {
 public:
  std::optional<std::string> text;  // nullopt: no file
  bool unreadable = false;
  bool refuseWrite = false;
  int writes = 0;

  platform::HostsRead Read(std::string* out) override {
    if (unreadable) return platform::HostsRead::Unreadable;
    if (!text) return platform::HostsRead::Missing;
    out->append(*text);
    return platform::HostsRead::Read;
  }
  bool Write(std::string_view bytes) override {
    if (refuseWrite) return false;
    ++writes;
    text = std::string(bytes);
    return true;
  }
};

// Installs a hosts file for one test and puts the system's back afterwards.
class ScopedHostsFile {
 public:
  ScopedHostsFile() {
    auto file = std::make_unique<FakeHostsFile>();
    file_ = file.get();
    platform::InstallHostsFile(std::move(file));
  }
  ~ScopedHostsFile() { platform::InstallHostsFile(nullptr); }
  ScopedHostsFile(const ScopedHostsFile&) = delete;
  ScopedHostsFile& operator=(const ScopedHostsFile&) = delete;
  FakeHostsFile* operator->() { return file_; }

 private:
  FakeHostsFile* file_ = nullptr;
};
