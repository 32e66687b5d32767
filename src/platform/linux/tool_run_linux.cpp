/*
 * Starts helper programs by full path with posix_spawn, never through a shell. RunTool writes the
 * input into a memfd before the child starts and reads the child's merged stdout and stderr from a
 * pipe until end of file or the deadline, then collects the child. SpawnTool starts a long-lived
 * daemon in its own session with output appended to a log. WaitToolEnded and StopTool collect such
 * children.
 */
#include "platform/linux/tool_run_linux.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace platform::linux_tools {

namespace {

// The pointers point into `args`, which must outlive the returned vector; the final nullptr ends
// the list as exec requires.
std::vector<char*> Argv(const std::vector<std::string>& args) {
  std::vector<char*> out;
  for (const std::string& a : args) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

// Death by a signal has no exit code and gives -1, the same as a failed start.
int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }


// `keep` owns the copied strings; the returned pointers stay valid only while it lives. The extra
// entries follow the inherited ones.
std::vector<char*> Environment(const std::vector<std::string>& extra, std::vector<std::string>* keep) {
  for (char** e = environ; *e; ++e) keep->emplace_back(*e);
  keep->insert(keep->end(), extra.begin(), extra.end());
  return Argv(*keep);
}

}  // namespace

int RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& input, std::string* output, int timeoutMs) {
  if (output) output->clear();
  int in = memfd_create("volan-tool-input", MFD_CLOEXEC);
  if (in < 0) return -1;
  size_t done = 0;
  while (done < input.size()) {
    ssize_t n = write(in, input.data() + done, input.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // The whole input is written before the child exists, so no writer has to run beside it;
  // rewinding lets the child read from the start.
  lseek(in, 0, SEEK_SET);
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in);
    return -1;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // dup2 onto 0, 1 and 2 leaves those copies open across exec, while the close-on-exec originals
  // are closed there.
  posix_spawn_file_actions_adddup2(&fa, in, 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, out[1], 2);
  pid_t pid = -1;
  std::vector<char*> args = Argv(argv);
  std::vector<std::string> envText;
  std::vector<char*> envp = Environment(env, &envText);
  int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  close(in);
  // Closing the parent's write end lets read() return 0 once the child's copies are gone.
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    return -1;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  char buf[4096];
  bool killed = false;
  for (;;) {
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    deadline - std::chrono::steady_clock::now())
                                    .count());
    // At the deadline the child is killed; the waitpid below still collects it.
    if (left <= 0) {
      kill(pid, SIGKILL);
      killed = true;
      break;
    }
    pollfd p{out[0], POLLIN, 0};
    int r = poll(&p, 1, left);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) continue;
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    // Past 1 MiB the pipe is still drained so the child never blocks writing, but the text is
    // dropped.
    if (output && output->size() < (1u << 20)) output->append(buf, static_cast<size_t>(n));
  }
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return killed ? -1 : ExitCode(status);
}

pid_t SpawnTool(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                const std::string& logFile) {
  std::vector<std::string> envText;
  std::vector<char*> envp = Environment(env, &envText);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A new session detaches the daemon from our terminal and process group.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = -1;
  std::vector<char*> args = Argv(argv);
  int rc = posix_spawn(&pid, args[0], &fa, &attr, args.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

bool WaitToolEnded(pid_t pid, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    // ECHILD counts as ended: the pid has been collected already or is not our child.
    if (r == pid || (r < 0 && errno == ECHILD)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void StopTool(pid_t pid, int graceMs) {
  // kill() treats 0 and -1 as whole process groups or every process, so such pids are never
  // signalled.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  if (WaitToolEnded(pid, graceMs)) return;
  kill(pid, SIGKILL);
  WaitToolEnded(pid, 5000);
}

std::string FindProgram(const std::vector<std::string>& candidates) {
  for (const std::string& c : candidates)
    if (access(c.c_str(), X_OK) == 0) return c;
  return {};
}

}  // namespace platform::linux_tools
