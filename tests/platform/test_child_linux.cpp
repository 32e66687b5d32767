/*
 * The Linux side of the test child: a stop request is SIGTERM. PrepareStop blocks it, so one sent
 * early stays pending, and WaitForStop then takes it with sigwait. After IgnoreStopSignal the
 * child waits for good. The other helpers report the tty, session leadership and open descriptors.
 */
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "test_child.h"

namespace {
bool g_ignoreTerm = false;
}

void IgnoreStopSignal() {
  g_ignoreTerm = true;
  signal(SIGTERM, SIG_IGN);
}

void PrepareStop(const std::string&) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigprocmask(SIG_BLOCK, &set, nullptr);
}

void WaitForStop() {
  // An ignored SIGTERM never arrives, so only some other signal ends a pause, and the loop resumes
  // it.
  if (g_ignoreTerm)
    for (;;) pause();
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  int sig = 0;
  sigwait(&set, &sig);
}

bool StdinIsTerminal() { return isatty(0) == 1; }

std::string OpenDescriptors() {
  std::string out;
  DIR* d = opendir("/proc/self/fd");
  if (!d) return "?";
  int own = dirfd(d);
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    // The listing's own descriptor is open only while the folder is being read, so it is left out.
    if (std::atoi(e->d_name) == own) continue;
    if (!out.empty()) out += ',';
    out += e->d_name;
  }
  closedir(d);
  return out;
}

bool OwnSession() { return getsid(0) == getpid(); }

void BinaryStdio() {}

std::intptr_t StdoutNative() { return 1; }

void DieAbruptly() {
  kill(getpid(), SIGKILL);
  for (;;) pause();
}
