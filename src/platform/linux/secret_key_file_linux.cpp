/*
 * Loads the 32-byte per-user key from the file named by the current secret places and, with
 * create, makes one when none exists. ReadKeyFile opens without following symlinks, and ReadKey
 * accepts only a regular file of exactly the key's size owned by the effective user. CreateKeyFile
 * writes a random key to a temporary file and hard-links it into place. g_mutex serialises loads
 * inside the process, and the link step settles races between processes.
 */
#include "platform/linux/secret_key_file.h"
#include "platform/secret_places.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

namespace platform::linux_secret {
namespace {

std::mutex g_mutex;
std::string HomeDir() {
  // HOME wins when set and non-empty. Otherwise the passwd entry of the effective user is used.
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

// Creates each missing folder of `dir` with mode 0700.
bool MakeDirs(const std::string& dir) {
  // Starting at 1 skips the root '/' on its own. Each later '/' and the end of the string close a
  // prefix, so "/a/b" makes "/a", then "/a/b". Folders that already exist keep their mode.
  for (size_t pos = 1; pos <= dir.size(); ++pos) {
    if (pos != dir.size() && dir[pos] != '/') continue;
    std::string part = dir.substr(0, pos);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

std::optional<Key> ReadKey(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
      st.st_size != static_cast<off_t>(sizeof(Key))) {
    return std::nullopt;
  }
  // Others could read it: close that gap now; the key itself is still ours.
  if ((st.st_mode & 077) != 0) ::fchmod(fd, 0600);
  Key key{};
  size_t got = 0;
  while (got < key.size()) {
    ssize_t n = ::read(fd, key.data() + got, key.size() - got);
    // An interrupted read is retried. End of file before 32 bytes fails the whole read.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    got += static_cast<size_t>(n);
  }
  return key;
}

std::optional<Key> ReadKeyFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<Key> key = ReadKey(fd);
  ::close(fd);
  return key;
}

// Writes a fresh key beside `path` and links it into place, so a reader
// never sees half a key and two processes starting together agree on one.
std::optional<Key> CreateKeyFile(const std::string& path) {
  size_t slash = path.rfind('/');
  // A path directly under "/" (slash at 0) or with no slash needs no folders made.
  if (slash != std::string::npos && slash > 0 && !MakeDirs(path.substr(0, slash))) {
    return std::nullopt;
  }
  Key key{};
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) return std::nullopt;
  std::string tmp = path + ".XXXXXX";
  // mkostemp replaces the XXXXXX and creates the file exclusively, so no other file is reused.
  int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  bool ok = ::fchmod(fd, 0600) == 0 &&
            ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) &&
            ::fsync(fd) == 0;
  // A failed close counts as failure, because write errors may show up only then.
  ok = (::close(fd) == 0) && ok;
  // link, unlike rename, fails with EEXIST when the path exists, so an existing key is never
  // replaced.
  bool linked = ok && ::link(tmp.c_str(), path.c_str()) == 0;
  // errno is saved before unlink can overwrite it.
  int linkErr = errno;
  ::unlink(tmp.c_str());
  if (linked) return key;
  // The unused key is wiped from memory before it is given up.
  OPENSSL_cleanse(key.data(), key.size());
  if (ok && linkErr == EEXIST) return ReadKeyFile(path);  // another process won
  return std::nullopt;
}

}  // namespace

std::string DefaultKeyFilePath() {
  if (const char* env = std::getenv("VOLAN_SECRET_KEY_FILE"); env && *env) return env;
  // Only an absolute XDG_CONFIG_HOME is used; a relative one falls through to the home folder.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
    return std::string(xdg) + "/volan/secret.key";
  }
  std::string home = HomeDir();
  if (home.empty()) return {};
  return home + "/.config/volan/secret.key";
}

std::optional<Key> LoadKey(bool create) {
  std::string path = CurrentSecretPlaces().KeyFile();
  if (path.empty()) return std::nullopt;
  std::lock_guard<std::mutex> hold(g_mutex);
  if (std::optional<Key> key = ReadKeyFile(path)) return key;
  struct stat st {};
  // A path that exists but fails ReadKeyFile is never recreated, whatever create says: wrong size,
  // owner or type, or a symlink.
  if (!create || ::lstat(path.c_str(), &st) == 0) return std::nullopt;  // broken: keep it
  return CreateKeyFile(path);
}

}  // namespace platform::linux_secret
