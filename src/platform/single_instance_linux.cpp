#include "platform/single_instance.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace platform {
namespace {

// The user's home: $HOME, else the account's entry.
std::string HomeDir() {
  if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir && *pw->pw_dir == '/') {
    return pw->pw_dir;
  }
  return {};
}

// The folder opened without following a link at its last step, when it is
// ours and no one else may create or replace files in it; else -1.
int OpenPrivateDir(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & 022) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string SafeFileName(std::string_view name) {
  std::string out;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_' || c == '.';
    out += ok ? c : '_';
  }
  if (out.empty() || out[0] == '.') out.insert(out.begin(), '_');
  return out;
}

// The folder for the lock, opened; -1 when there is none. Every copy of one
// user tries the same folders in the same order and takes the first that
// passes, so they meet in one folder:
//   $XDG_RUNTIME_DIR: the session's own folder;
//   ~/.cache/volan: no other user can create anything in a home;
//   /tmp/volan-<uid>: any user can create that name first, so it comes last.
int OpenLockDir() {
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg == '/') {
    if (int fd = OpenPrivateDir(xdg); fd >= 0) return fd;
  }
  if (std::string home = HomeDir(); !home.empty()) {
    ::mkdir((home + "/.cache").c_str(), 0700);
    ::mkdir((home + "/.cache/volan").c_str(), 0700);
    if (int fd = OpenPrivateDir(home + "/.cache/volan"); fd >= 0) return fd;
  }
  const std::string tmp = "/tmp/volan-" + std::to_string(::geteuid());
  ::mkdir(tmp.c_str(), 0700);
  return OpenPrivateDir(tmp);
}

}  // namespace

InstanceLock AcquireInstanceLock(std::string_view name) {
  const int dirFd = OpenLockDir();
  if (dirFd < 0) return InstanceLock::Failed;
  // Relative to the checked folder, so it cannot be swapped in between.
  const std::string file = SafeFileName(name) + ".lock";
  int fd = ::openat(dirFd, file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  ::close(dirFd);
  if (fd < 0) return InstanceLock::Failed;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    ::close(fd);
    return err == EWOULDBLOCK ? InstanceLock::HeldElsewhere : InstanceLock::Failed;
  }
  // The descriptor stays open: the lock lives as long as this process, and
  // ends with it however it ends.
  return InstanceLock::Acquired;
}

}  // namespace platform
