#pragma once
// OS pieces of the test child program. Main thread of the child only.
#include <cstdint>
#include <string>

// Made ready at start, as OpenVPN does, so a stop request can never come
// too early: Windows creates the named event `name`; Linux holds SIGTERM back
// for WaitForStop.
void PrepareStop(const std::string& name);
// Blocks until asked to stop: Windows, the event is signalled; Linux,
// SIGTERM arrives (never, after IgnoreStopSignal).
void WaitForStop();
// Linux: SIGTERM is ignored from now on (as OpenVPN does at a prompt).
void IgnoreStopSignal();
bool StdinIsTerminal();
// Windows: binary standard output and error, so "\r\n" is written as is.
void BinaryStdio();
// Linux: the descriptors open in this process, e.g. "0 1 2"; Windows: "".
std::string OpenDescriptors();
// Linux: whether this process leads its own session; Windows: true.
bool OwnSession();
// This process's standard output (HANDLE / descriptor).
std::intptr_t StdoutNative();
// Ends this process at once, as a crash would: nothing is cleaned up
// (Windows: TerminateProcess on itself; Linux: SIGKILL).
[[noreturn]] void DieAbruptly();
