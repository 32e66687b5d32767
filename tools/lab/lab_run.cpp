/*
 * Starts the lab's tools with posix_spawn from a full path, stdin on /dev/null and stdout and
 * stderr on one descriptor. The child closes all other descriptors. Run waits and collects the
 * output, Spawn and SpawnPiped leave the child running for WaitEnded to reap, and ReadText and
 * WriteText handle whole files.
 */
#include "lab_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace lab {

namespace {

std::vector<char*> Argv(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (const std::string& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

pid_t SpawnWithOutput(const std::vector<std::string>& argv, int outFd) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, outFd, 1);
  posix_spawn_file_actions_adddup2(&fa, outFd, 2);
  // Descriptors from 3 up are closed in the child, so it inherits none of the caller's other files
  // or sockets.
  posix_spawn_file_actions_addclosefrom_np(&fa, 3);
  std::vector<char*> args = Argv(argv);
  pid_t pid = -1;
  // posix_spawn does not search PATH, which is why argv[0] must be a full path.
  int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

}  // namespace

int Run(const std::vector<std::string>& argv, std::string* output) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  pid_t pid = SpawnWithOutput(argv, fds[1]);
  // The parent's write end is closed at once; otherwise read below would never see end of file
  // after the child exits.
  close(fds[1]);
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) text.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  // Output is stored even when the start failed, then as the empty text read from the closed pipe.
  if (output) *output = text;
  if (pid < 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

pid_t Spawn(const std::vector<std::string>& argv, const std::string& outputFile) {
  // Opened for appending and created with mode 0600 when missing; the child gets its own copy, so
  // ours can be closed right away.
  int fd = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  pid_t pid = SpawnWithOutput(argv, fd);
  close(fd);
  return pid;
}

pid_t SpawnPiped(const std::vector<std::string>& argv, int* readFd) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  pid_t pid = SpawnWithOutput(argv, fds[1]);
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return -1;
  }
  *readFd = fds[0];
  return pid;
}

bool WaitEnded(pid_t pid, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    // ECHILD also counts as ended, covering a pid that was already collected. A timeout of 0 still
    // checks once; otherwise it polls every 10 ms.
    if (r == pid || (r < 0 && errno == ECHILD)) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool WriteText(const std::string& path, const std::string& text, int mode) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    if (!out.flush()) return false;
  }
  return chmod(path.c_str(), static_cast<mode_t>(mode)) == 0;
}

}  // namespace lab
