#pragma once
// Running the dialer's helper programs (swanctl, charon, pppd and its
// clients) directly, never through a shell. Linux only; any thread.
#include <sys/types.h>

#include <string>
#include <vector>

namespace platform::linux_tools {

// Runs argv[0] (a full path) with `env` added to our environment and
// `input` as its standard input, and waits at most timeoutMs (then kills it).
// Its exit code, or -1 when it could not be started, was killed or died by a
// signal. *output gets stdout and stderr. The input is an anonymous file in
// memory (it may hold a secret; it never gets a name on disk), which the
// child can also open again as /dev/stdin.
int RunTool(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& input, std::string* output, int timeoutMs);

// Starts argv[0] with `env` added to our environment, standard input from
// /dev/null and stdout/stderr into `logFile` (appended). The pid, or -1.
pid_t SpawnTool(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                const std::string& logFile);

// True once `pid` (our child) has ended and was collected; waits at most timeoutMs.
bool WaitToolEnded(pid_t pid, int timeoutMs);
// SIGTERM, then SIGKILL after graceMs; collects it.
void StopTool(pid_t pid, int graceMs);

// The first of `candidates` that is an executable file; "" when none is.
std::string FindProgram(const std::vector<std::string>& candidates);

}  // namespace platform::linux_tools
