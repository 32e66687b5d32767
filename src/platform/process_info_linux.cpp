/*
 * Gives Linux's '/' separator and the running executable's path, read through the /proc/self/exe
 * link.
 */
#include "platform/process_info.h"
#include "platform/fs.h"

#include <unistd.h>

#include <climits>

namespace platform {

char DirSeparator() { return '/'; }

std::string ModuleFileName() {
  char buf[PATH_MAX + 1];
  ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
  if (n <= 0) return {};
  // readlink writes no terminator; n sets the length.
  return std::string(buf, static_cast<size_t>(n));
}

}  // namespace platform
