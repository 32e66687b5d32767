/*
 * Keeps a child's identity in a file so that a later run can end that child only if it is still
 * the same process. The identity joins the boot id, the pid and the start time from
 * /proc/<pid>/stat, so a reused pid or a reboot does not match. RecordChild writes it.
 * EndRecordedChild deletes the file and ends a match with SIGTERM, then SIGKILL after the grace
 * time. ForgetRecordedChild only deletes the file.
 */
#include "platform/process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace platform {

namespace {

// Field 22 of /proc/<pid>/stat: the start time in clock ticks since boot.
std::string StartTime(long pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // The name inside the parentheses may hold spaces or ')', so fields are counted after the last
  // ')'.
  size_t close = text.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream rest(text.substr(close + 1));
  std::string field;
  // After the name: state is field 3, start time field 22.
  for (int i = 3; i <= 22; ++i)
    if (!(rest >> field)) return {};
  return field;
}

std::string BootId() {
  std::ifstream f("/proc/sys/kernel/random/boot_id");
  std::string id;
  f >> id;
  return id;
}

std::string Identity(long pid) {
  std::string start = StartTime(pid);
  // A process already gone gives an empty start time and so an empty identity, which never equals
  // a recorded one.
  return start.empty() ? std::string() : BootId() + " " + std::to_string(pid) + " " + start;
}

}  // namespace

bool RecordChild(const std::string& path, const ChildProcess& child) {
  const std::string id = Identity(child.Id());
  if (id.empty()) return false;
  std::ofstream f(path, std::ios::trunc);
  f << id << "\n";
  return static_cast<bool>(f.flush());
}

bool EndRecordedChild(const std::string& path, int graceMs) {
  std::ifstream f(path);
  std::string boot;
  long pid = 0;
  std::string start;
  const bool read = static_cast<bool>(f >> boot >> pid >> start);
  f.close();
  // Removed before any check, so each record is acted on at most once, even when its text cannot
  // be read.
  std::remove(path.c_str());
  if (!read || pid <= 1) return false;
  // Pinned first, then checked: the id cannot pass to another process
  // between the check and the signal.
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
  if (pidfd < 0) return false;
  bool ended = false;
  if (Identity(pid) == boot + " " + std::to_string(pid) + " " + start) {
    syscall(SYS_pidfd_send_signal, pidfd, SIGTERM, nullptr, 0);
    pollfd p{pidfd, POLLIN, 0};
    int n;
    do {
      n = poll(&p, 1, graceMs);
    } while (n < 0 && errno == EINTR);
    // n == 0 means the grace time passed with the process alive: it is killed and given up to 5 s
    // to end.
    if (n == 0) {
      syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0);
      do {
        n = poll(&p, 1, 5000);
      } while (n < 0 && errno == EINTR);
    }
    ended = true;
  }
  ::close(pidfd);
  return ended;
}

void ForgetRecordedChild(const std::string& path) { std::remove(path.c_str()); }

}  // namespace platform
