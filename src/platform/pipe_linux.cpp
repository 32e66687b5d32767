#include "platform/pipe.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <stdlib.h>
#include <unistd.h>

#include <thread>

namespace platform {

namespace {

int Fd(const PipeEnd& end) { return static_cast<int>(end.Native()); }

void SetCloexec(int fd, bool on) {
  int flags = fcntl(fd, F_GETFD);
  if (flags < 0) return;
  fcntl(fd, F_SETFD, on ? (flags | FD_CLOEXEC) : (flags & ~FD_CLOEXEC));
}

bool IsSocket(int fd) {
  int type = 0;
  socklen_t len = sizeof type;
  return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) == 0;
}

std::optional<Pipe> MakeTerminal() {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return std::nullopt;
  termios t{};
  if (tcgetattr(slave, &t) == 0) {
    // No echo back into the master (nobody reads it); CR is dropped so an
    // answer ending in CR LF reads as one line.
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
    t.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
    t.c_iflag |= IGNCR;
    tcsetattr(slave, TCSANOW, &t);
  }
  SetCloexec(master, true);
  // Inheritable only through the explicit hand-over in StartHiddenChild, which
  // closes every other descriptor; keep close-on-exec so stray children of
  // other threads never get it.
  SetCloexec(slave, true);
  Pipe p{PipeEnd(slave), PipeEnd(master)};
  return p;
}

}  // namespace

void PipeEnd::Close() {
  if (native_ == kNone) return;
  int fd = static_cast<int>(native_);
  native_ = kNone;
  int ptn = 0;
  if (ioctl(fd, TIOCGPTN, &ptn) != 0) {
    ::close(fd);
    return;
  }
  // Closing a terminal master hangs the terminal up and throws away input the
  // child has not read yet (say, a password just written). Close it once the
  // child's input has stayed empty for 200 ms (bytes written to the master
  // reach the child's side a moment later), or after 10 s.
  std::thread([fd] {
    char name[64];
    int slave = -1;
    if (ptsname_r(fd, name, sizeof name) == 0) slave = open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC);
    int emptyFor = 0;
    for (int i = 0; slave >= 0 && i < 1000 && emptyFor < 20; ++i) {
      int waiting = 0;
      if (ioctl(slave, FIONREAD, &waiting) != 0) break;
      emptyFor = waiting == 0 ? emptyFor + 1 : 0;
      usleep(10000);
    }
    if (slave >= 0) ::close(slave);
    ::close(fd);
  }).detach();
}

std::optional<Pipe> MakePipe(PipeUse use) {
  if (use == PipeUse::ChildTerminal) return MakeTerminal();
  int sv[2];
  // Both ends close-on-exec: a child receives its end only through the
  // explicit dup2 of StartHiddenChild.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return std::nullopt;
  // Make the pair one-way, like a pipe.
  shutdown(sv[0], SHUT_WR);
  shutdown(sv[1], SHUT_RD);
  return Pipe{PipeEnd(sv[0]), PipeEnd(sv[1])};
}

PeekResult PeekPipe(const PipeEnd& end, char* buf, std::size_t cap) {
  PeekResult r;
  if (!end.Valid()) return r;
  int fd = Fd(end);
  char dummy;
  ssize_t n = recv(fd, cap ? buf : &dummy, cap ? cap : 1, MSG_PEEK | MSG_DONTWAIT);
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      r.status = PipeStatus::Ok;
      return r;
    }
    if (errno == ENOTSOCK) {
      // A terminal master: no peeking at content, only the count.
      int avail = 0;
      if (ioctl(fd, FIONREAD, &avail) != 0) return r;
      r.status = PipeStatus::Ok;
      r.available = static_cast<std::size_t>(avail);
      return r;
    }
    r.status = errno == ECONNRESET ? PipeStatus::Broken : PipeStatus::Failed;
    return r;
  }
  if (n == 0) {
    r.status = PipeStatus::Broken;
    return r;
  }
  int avail = 0;
  if (ioctl(fd, FIONREAD, &avail) != 0 || avail < n) avail = static_cast<int>(n);
  r.status = PipeStatus::Ok;
  r.copied = cap ? static_cast<std::size_t>(n) : 0;
  r.available = static_cast<std::size_t>(avail);
  return r;
}

PipeStatus ReadPipe(const PipeEnd& end, char* buf, std::size_t cap, std::size_t* got) {
  *got = 0;
  if (!end.Valid() || cap == 0) return PipeStatus::Failed;
  for (;;) {
    ssize_t n = ::read(Fd(end), buf, cap);
    if (n > 0) {
      *got = static_cast<std::size_t>(n);
      return PipeStatus::Ok;
    }
    if (n == 0) return PipeStatus::Broken;
    if (errno == EINTR) continue;
    // A terminal master whose slave is closed reads EIO.
    return (errno == EIO || errno == ECONNRESET) ? PipeStatus::Broken : PipeStatus::Failed;
  }
}

PipeStatus WritePipe(const PipeEnd& end, std::string_view bytes) {
  if (!end.Valid()) return PipeStatus::Failed;
  int fd = Fd(end);
  bool sock = IsSocket(fd);
  while (!bytes.empty()) {
    ssize_t n = sock ? send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL)
                     : ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return (errno == EPIPE || errno == ECONNRESET || errno == EIO) ? PipeStatus::Broken
                                                                     : PipeStatus::Failed;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return PipeStatus::Ok;
}

bool WaitPipe(const PipeEnd& end, int timeout_ms) {
  if (!end.Valid()) return true;
  pollfd p{Fd(end), POLLIN, 0};
  for (;;) {
    int n = poll(&p, 1, timeout_ms < 0 ? -1 : timeout_ms);
    if (n < 0 && errno == EINTR) continue;
    return n != 0;
  }
}

}  // namespace platform
