#include "platform/process.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace platform {

namespace {

int PidfdOpen(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

bool PidfdSignal(int pidfd, int sig) {
  return syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0) == 0;
}

int DecodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

constexpr unsigned kCloseRangeCloexec = 1u << 2;  // CLOSE_RANGE_CLOEXEC

// The program path for execve: a name without '/' looked up in PATH (done
// before the clone: the child side may not allocate).
std::string SearchPath(const std::string& name) {
  const char* path = getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t pos = 0;
  while (pos <= dirs.size()) {
    size_t end = dirs.find(':', pos);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(pos, end - pos);
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    pos = end + 1;
  }
  return name;
}

// What the child side of CloneChild needs, prepared by the parent: the
// child shares the parent's memory and may not allocate.
struct CloneArgs {
  const char* program;
  char* const* argv;
  int sources[4];
  int count;
  bool endWithStarter;
  pid_t parent;
  int execErrno;  // set by the child when the exec failed
};

// Runs on its own stack in the parent's memory, while the parent waits:
// raw system calls only (no allocation, no locks, and nothing a sanitizer
// intercepts and would account to the parent thread), as posix_spawn does.
__attribute__((no_sanitize("address", "thread", "undefined"))) int ChildSide(void* p) {
  auto* a = static_cast<CloneArgs*>(p);
  // The kernel's sigaction layout; zero is SIG_DFL with no flags.
  struct {
    void* handler;
    unsigned long flags;
    void* restorer;
    unsigned long mask;
  } dfl{};
  for (int sig = 1; sig < NSIG; ++sig)
    syscall(SYS_rt_sigaction, sig, &dfl, nullptr, sizeof dfl.mask);
  unsigned long none = 0;
  syscall(SYS_rt_sigprocmask, SIG_SETMASK, &none, nullptr, sizeof none);
  syscall(SYS_setsid);
  if (a->endWithStarter) {
    syscall(SYS_prctl, PR_SET_PDEATHSIG, SIGTERM, 0, 0, 0);
    // The starter may have gone between the clone and the prctl.
    if (syscall(SYS_getppid) != a->parent) syscall(SYS_exit_group, 127);
  }
  // The sources sit at 10 and above, never on their targets.
  for (int target = 0; target < a->count; ++target)
    syscall(SYS_dup3, a->sources[target], target, 0);
  // Everything else closes at the exec.
  syscall(SYS_close_range, a->count, ~0U, kCloseRangeCloexec);
  long rc = syscall(SYS_execve, a->program, a->argv, environ);
  a->execErrno = rc < 0 && errno ? errno : ENOEXEC;
  syscall(SYS_exit_group, 127);
  return 127;
}

// The start with a child set-up posix_spawn cannot do: the parent-death
// signal and a fourth descriptor. Like posix_spawn it does not copy this
// process (a fork of a program with a large memory costs milliseconds, and
// the child throws the copy away at its exec): the child runs in our memory
// until its exec, and this thread waits for that.
pid_t CloneChild(const std::string& program, char* const* argv, const ChildStdio& stdio,
                 int* error) {
  CloneArgs a{};
  a.program = program.c_str();
  a.argv = argv;
  a.endWithStarter = stdio.endWithStarter;
  a.parent = getpid();
  // Every descriptor the child gets, moved above the targets first so that
  // no dup2 overwrites a source still needed.
  const PipeEnd* ends[4] = {stdio.in, stdio.out, stdio.err, stdio.fd3};
  a.count = stdio.fd3 && stdio.fd3->Valid() ? 4 : 3;
  bool ok = true;
  for (int target = 0; target < 4; ++target) a.sources[target] = -1;
  for (int target = 0; target < a.count; ++target) {
    const PipeEnd* e = ends[target];
    int fd = e && e->Valid()
                 ? fcntl(static_cast<int>(e->Native()), F_DUPFD_CLOEXEC, 10)
                 : open("/dev/null", (target == 0 ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
    if (fd < 0) ok = false;
    a.sources[target] = fd;
  }
  constexpr size_t kStack = 64 * 1024;
  void* stack = ok ? mmap(nullptr, kStack, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0)
                   : MAP_FAILED;
  pid_t pid = -1;
  int cloneErrno = ok ? 0 : EMFILE;
  if (stack != MAP_FAILED) {
    // No handler of ours may run in the child while it shares our memory.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    pid = clone(ChildSide, static_cast<char*>(stack) + kStack, CLONE_VM | CLONE_VFORK | SIGCHLD,
                &a);
    cloneErrno = errno;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    munmap(stack, kStack);
  } else if (ok) {
    cloneErrno = errno;
  }
  for (int fd : a.sources)
    if (fd >= 0) ::close(fd);
  if (pid < 0) {
    *error = cloneErrno;
    return -1;
  }
  if (a.execErrno != 0) {
    int status;
    waitpid(pid, &status, 0);
    *error = a.execErrno;
    return -1;
  }
  return pid;
}

}  // namespace

std::optional<int> ChildProcess::Wait(int timeout_ms) {
  if (exitCode_) return exitCode_;
  if (!Valid()) return std::nullopt;
  pollfd p{static_cast<int>(handle_), POLLIN, 0};
  for (;;) {
    int n = poll(&p, 1, timeout_ms < 0 ? -1 : timeout_ms);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    break;
  }
  int status = 0;
  pid_t r;
  do {
    r = waitpid(static_cast<pid_t>(id_), &status, 0);
  } while (r < 0 && errno == EINTR);
  exitCode_ = r == static_cast<pid_t>(id_) ? DecodeStatus(status) : -1;
  return exitCode_;
}

// These may run while another thread waits in Wait, so they leave exitCode_
// alone: a signal through the pidfd of a process already ended (even
// collected) just fails, it never reaches a process that took over the id.
bool ChildProcess::SendTerminate() {
  return Valid() && PidfdSignal(static_cast<int>(handle_), SIGTERM);
}

bool ChildProcess::Kill() { return Valid() && PidfdSignal(static_cast<int>(handle_), SIGKILL); }

void ChildProcess::Release() {
  if (!Valid()) return;
  int fd = static_cast<int>(handle_);
  pid_t pid = static_cast<pid_t>(id_);
  handle_ = PipeEnd::kNone;
  if (exitCode_) {
    ::close(fd);
  } else {
    // Nobody waits for it any more; collect its exit so it leaves no zombie.
    std::thread([fd, pid] {
      int status;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      ::close(fd);
    }).detach();
  }
  id_ = 0;
  exitCode_.reset();
}

ChildProcess StartHiddenChild(const std::string& commandLine, const ChildStdio& stdio,
                              int* error) {
  *error = 0;
  std::vector<std::string> args = SplitCommandLine(commandLine);
  if (args.empty() || args[0].empty()) {
    *error = ENOENT;
    return {};
  }
  // Like CreateProcess, a bare program name is found in the current folder
  // before the search path.
  std::string program = args[0];
  bool search = false;
  if (program.find('/') == std::string::npos) {
    if (access(program.c_str(), X_OK) == 0)
      program = "./" + program;
    else
      search = true;
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // posix_spawn copies the ends in order, so an end that is itself one of
  // the standard descriptors (a helper handing on its own output) could be
  // overwritten before it is copied; CloneChild moves them out of the way.
  bool standardSource = false;
  for (const PipeEnd* e : {stdio.in, stdio.out, stdio.err})
    if (e && e->Valid() && e->Native() < 3) standardSource = true;
  if (stdio.endWithStarter || (stdio.fd3 && stdio.fd3->Valid()) || standardSource) {
    pid_t pid = CloneChild(search ? SearchPath(program) : program, argv.data(), stdio, error);
    if (pid < 0) return {};
    int pidfd = PidfdOpen(pid);
    if (pidfd < 0) {
      *error = errno;
      kill(pid, SIGKILL);
      int status;
      waitpid(pid, &status, 0);
      return {};
    }
    fcntl(pidfd, F_SETFD, FD_CLOEXEC);
    return ChildProcess(pidfd, pid);
  }

  posix_spawn_file_actions_t fa;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&fa);
  posix_spawnattr_init(&attr);
  const PipeEnd* ends[3] = {stdio.in, stdio.out, stdio.err};
  for (int target = 0; target < 3; ++target) {
    const PipeEnd* e = ends[target];
    if (e && e->Valid())
      posix_spawn_file_actions_adddup2(&fa, static_cast<int>(e->Native()), target);
    else
      posix_spawn_file_actions_addopen(&fa, target, "/dev/null", target == 0 ? O_RDONLY : O_WRONLY,
                                       0);
  }
  // Nothing but the three standard descriptors crosses over.
  posix_spawn_file_actions_addclosefrom_np(&fa, 3);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  // Own session: no controlling terminal, out of our process group's signals.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                      POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  int rc = search ? posix_spawnp(&pid, program.c_str(), &fa, &attr, argv.data(), environ)
                  : posix_spawn(&pid, program.c_str(), &fa, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    *error = rc;
    return {};
  }
  int pidfd = PidfdOpen(pid);
  if (pidfd < 0) {
    // Cannot track it safely: stop it rather than leave an unmanaged child.
    *error = errno;
    kill(pid, SIGKILL);
    int status;
    waitpid(pid, &status, 0);
    return {};
  }
  fcntl(pidfd, F_SETFD, FD_CLOEXEC);
  return ChildProcess(pidfd, pid);
}

bool SetCurrentDir(const std::string& utf8) { return chdir(utf8.c_str()) == 0; }

std::string CurrentDir() {
  char buf[PATH_MAX];
  if (!getcwd(buf, sizeof buf)) return {};
  return buf;
}

}  // namespace platform
