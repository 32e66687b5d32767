// The instance lock against other local users: a folder another user made
// first under the name this user's lock would take in /tmp does not stop
// the program, and two copies of one user still meet at one lock.
// Needs root, to act as the two users.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/single_instance.h"
#include "temp_dir.h"

namespace {

// Runs AcquireInstanceLock(name) as `uid` with only `home` to go by (no
// runtime folder), in a child process. The answer comes back through the
// returned descriptor; the child keeps what it took until `hold` is closed.
struct Child {
  pid_t pid = -1;
  int answer = -1;  // read end
  int hold = -1;    // write end; closing it lets the child end
};

Child AcquireAs(uid_t uid, const std::string& home, const std::string& name) {
  int answer[2], hold[2];
  if (::pipe(answer) != 0 || ::pipe(hold) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(answer[0]);
    ::close(hold[1]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(2);
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("HOME", home.c_str(), 1);
    const char r = static_cast<char>('0' + static_cast<int>(platform::AcquireInstanceLock(name)));
    (void)!::write(answer[1], &r, 1);
    char c;
    (void)!::read(hold[0], &c, 1);  // until the parent closes it
    ::_exit(0);
  }
  ::close(answer[1]);
  ::close(hold[0]);
  return {pid, answer[0], hold[1]};
}

// The child's answer; 'x' when it gave none.
char AnswerOf(const Child& c) {
  char r = 'x';
  if (c.answer < 0 || ::read(c.answer, &r, 1) != 1) return 'x';
  return r;
}

void End(Child& c) {
  if (c.pid <= 0) return;
  ::close(c.hold);
  ::close(c.answer);
  int status = 0;
  ::waitpid(c.pid, &status, 0);
  c.pid = -1;
}

constexpr char kAcquired = '0' + static_cast<int>(platform::InstanceLock::Acquired);
constexpr char kHeld = '0' + static_cast<int>(platform::InstanceLock::HeldElsewhere);

TEST(SingleInstanceLinux, AnotherUsersFolderInTmpDoesNotStopTheStart) {
  ASSERT_EQ(::geteuid(), 0u) << "needs root to act as two users";
  // Two user ids no account has, one per test process.
  const uid_t user = 60000 + static_cast<uid_t>(::getpid() % 2000) * 2;
  const uid_t other = user + 1;
  const std::string planted = "/tmp/volan-" + std::to_string(user);
  ::rmdir(planted.c_str());
  ASSERT_EQ(::mkdir(planted.c_str(), 0700), 0) << planted << " is in use";
  struct Remove {
    std::string dir;
    ~Remove() { ::rmdir(dir.c_str()); }
  } remove{planted};
  ASSERT_EQ(::chown(planted.c_str(), other, other), 0);

  TempDir dir;
  const std::string home = dir.File("home");
  ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
  ASSERT_EQ(::chown(home.c_str(), user, user), 0);
  const std::string name = "volan-test-" + std::to_string(::getpid());

  Child first = AcquireAs(user, home, name);
  EXPECT_EQ(AnswerOf(first), kAcquired);
  // A second copy of the same user finds it held.
  Child second = AcquireAs(user, home, name);
  EXPECT_EQ(AnswerOf(second), kHeld);
  End(second);
  End(first);
  // Once the first has ended, the lock is free again.
  Child third = AcquireAs(user, home, name);
  EXPECT_EQ(AnswerOf(third), kAcquired);
  End(third);

  // The planted folder was neither used nor changed.
  struct stat st {};
  ASSERT_EQ(::lstat(planted.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, other);
  EXPECT_EQ(::rmdir(planted.c_str()), 0) << "something was made inside";
}

}  // namespace
