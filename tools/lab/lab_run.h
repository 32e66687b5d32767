#pragma once
// Running the tunnel lab's tools (ip, openssl, openvpn, ping) as child
// processes, never through a shell. Linux only; any thread.
#include <sys/types.h>

#include <string>
#include <vector>

namespace lab {

// Runs argv[0] (a full path) and waits. Returns its exit code, or -1 when it
// could not be started or died by a signal. `output` gets stdout and stderr.
int Run(const std::vector<std::string>& argv, std::string* output = nullptr);

// Starts argv[0] with stdout and stderr appended to `outputFile`; the pid, or
// -1. The caller stops and collects it.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& outputFile);

// Starts argv[0] with stdout and stderr going into a pipe; *readFd gets our
// end (close-on-exec). The pid, or -1.
pid_t SpawnPiped(const std::vector<std::string>& argv, int* readFd);

// Waits at most timeoutMs for `pid` to end; true when it ended (and was collected).
bool WaitEnded(pid_t pid, int timeoutMs);

// Whole text of a file ("" when missing).
std::string ReadText(const std::string& path);
bool WriteText(const std::string& path, const std::string& text, int mode = 0644);

}  // namespace lab
