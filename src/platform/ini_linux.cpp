// Profile functions over our own reader and line-preserving editor
// (ini_text.h). Writes go to a temporary file beside the target and are
// renamed over it, so a failed write never leaves half a file.
#include "platform/ini.h"
#include "platform/ini_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>

namespace platform {
namespace {

// Profile files are small; a bigger one is read up to here and never
// rewritten (a rewrite would drop what was not read).
constexpr size_t kMaxFileBytes = 32u << 20;

enum class Load { Missing, Ok, TooBig, Error };

Load ReadWhole(const std::string& path, std::string& out) {
  // Non-blocking open, then regular files only: a FIFO or device named as a
  // profile must not hang or flood the reader.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? Load::Missing : Load::Error;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Load::Error;
  }
  Load result = Load::Ok;
  out.clear();
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result = Load::Error;
      break;
    }
    if (n == 0) break;
    size_t take = std::min(static_cast<size_t>(n), kMaxFileBytes - out.size());
    out.append(buf, take);
    if (out.size() >= kMaxFileBytes) {
      result = Load::TooBig;
      break;
    }
  }
  ::close(fd);
  return result;
}

// A symlinked profile stays a link: the target file is what gets replaced.
std::string ResolveTarget(const std::string& path) {
  char buf[PATH_MAX];
  if (char* real = ::realpath(path.c_str(), buf)) return real;
  return path;
}

bool WriteAtomically(const std::string& path, const std::string& bytes, mode_t mode) {
  std::string target = ResolveTarget(path);
  std::string tmp = target + ".XXXXXX";
  int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, mode) == 0;
  for (size_t done = 0; ok && done < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(tmp.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

// Writers in this process take turns so that two read-modify-write cycles
// on one file (settings at exit, a notice stamp from a worker) do not lose
// each other's change.
std::mutex& WriteLock() {
  static std::mutex m;
  return m;
}

template <typename Edit>
bool EditFile(std::string_view file, Edit edit) {
  std::lock_guard<std::mutex> hold(WriteLock());
  std::string path(file);
  std::string bytes;
  Load load = ReadWhole(path, bytes);
  if (load == Load::TooBig || load == Load::Error) return false;
  ini::Document doc;
  mode_t mode = 0644;
  if (load == Load::Ok) {
    doc = ini::Decode(bytes);
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  std::string edited = edit(doc.text);
  if (load == Load::Ok && edited == doc.text) return true;
  doc.text = std::move(edited);
  return WriteAtomically(path, ini::Encode(doc), mode);
}

std::optional<std::string> LoadText(std::string_view file) {
  std::string bytes;
  Load load = ReadWhole(std::string(file), bytes);
  if (load == Load::Missing || (load == Load::Error && bytes.empty())) return std::nullopt;
  return ini::Decode(bytes).text;
}

ini::Unit UnitOf(IniEncoding enc) {
  return enc == IniEncoding::Wide ? ini::Unit::Utf16 : ini::Unit::Byte;
}

}  // namespace

std::string IniReadString(std::string_view file, std::string_view section, std::string_view key,
                          std::string_view def, size_t buffer_chars, IniEncoding enc) {
  if (buffer_chars == 0) return {};
  return ini::ReadString(LoadText(file), section, key, def, buffer_chars, UnitOf(enc));
}

std::vector<std::string> IniReadSection(std::string_view file, std::string_view section,
                                        size_t buffer_chars, IniEncoding enc) {
  return ini::ReadSection(LoadText(file), section, buffer_chars, UnitOf(enc));
}

bool IniWriteString(std::string_view file, std::string_view section, std::string_view key,
                    std::optional<std::string_view> value, IniEncoding) {
  if (!ini::WritableText(section) || !ini::WritableText(key) ||
      (value && !ini::WritableText(*value))) {
    return false;
  }
  if (!value && !LoadText(file)) return true;  // nothing to delete
  return EditFile(file, [&](const std::string& text) {
    return ini::SetValue(text, section, key, value);
  });
}

bool IniWriteSection(std::string_view file, std::string_view section,
                     const std::vector<std::string>& entries, IniEncoding) {
  if (!ini::WritableText(section)) return false;
  for (const std::string& e : entries) {
    if (!ini::WritableText(e) || e.empty()) return false;  // an empty entry ends the OS list
  }
  return EditFile(file, [&](const std::string& text) {
    return ini::ReplaceSection(text, section, entries);
  });
}

bool IniDeleteSection(std::string_view file, std::string_view section, IniEncoding) {
  if (!ini::WritableText(section)) return false;
  if (!LoadText(file)) return true;
  return EditFile(file, [&](const std::string& text) { return ini::RemoveSection(text, section); });
}

}  // namespace platform
