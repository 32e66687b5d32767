/*
 * Starts a program detached in its own session, with the program's folder as the working
 * directory. It reports only whether posix_spawn succeeded and never waits for the child.
 */
#include <spawn.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/program_start.h"

extern char** environ;

namespace platform {

const char* ProgramSuffix() { return ""; }

bool StartProgram(const std::string& program, const std::string& argument) {
  std::vector<std::string> args{program};
  if (!argument.empty()) args.push_back(argument);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Its own session: the program outlives this one.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Keeps everything up to the last '/': "/opt/app/run" gives "/opt/app/". A name with no '/'
  // gives an empty string (npos + 1 is 0), and the working directory is then left unchanged.
  std::string dir = program.substr(0, program.find_last_of('/') + 1);
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return rc == 0;
}

}  // namespace platform
