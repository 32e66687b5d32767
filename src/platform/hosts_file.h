#pragma once
// Reading and writing a hosts file, as a seam: the program uses the
// system's file (hosts_path.h); tests install a fake
// (tests/fakes/fake_hosts_file.h).
//
// Threads: the dialer's connect thread (one at a time); install only while
// no connect runs.
#include <memory>
#include <string>
#include <string_view>

namespace platform {

enum class HostsRead {
  Missing,     // no file: an empty one may be written
  Read,        // the whole text was read
  Unreadable,  // there but not readable whole (no read access, not a plain
               // file, too big): never to be rewritten, its lines would be lost
};

class HostsFile {
 public:
  virtual ~HostsFile() = default;
  // The current text into `text` (appended) when Read.
  virtual HostsRead Read(std::string* text) = 0;
  // Replaces the whole text (bytes as given), first clearing the file's
  // read-only mark.
  [[nodiscard]] virtual bool Write(std::string_view text) = 0;
};

// The file at `path` (UTF-8).
std::unique_ptr<HostsFile> MakeHostsFileAt(std::string path);

// The system's hosts file; when its place is unknown, one that reads as
// Unreadable and writes nothing.
std::unique_ptr<HostsFile> MakeSystemHostsFile();

// The hosts file in use: the system's unless another was installed. The
// installed one lives until the next install (nullptr restores the
// system's).
HostsFile& CurrentHostsFile();
void InstallHostsFile(std::unique_ptr<HostsFile> file);

}  // namespace platform
