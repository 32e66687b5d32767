#pragma once
// Starting the program's helper children (route tool, OpenVPN, driver
// installer): hidden, from a folder below ExeDir, with given standard handles.
//
// Threads: any. Starts are serialised, because each one moves the
// process-wide current directory; when RunProcess returns it is ExeDir again.
#include <string>

#include "platform/process.h"

// Makes ExeDir + folder the current directory, checks that `requiredFile`
// can be opened there (if not: logs the "msg_no_route_file" text with the
// file name in place of its first "#", and returns an invalid process),
// starts `commandLine` hidden with the given handles (any may be null), and
// makes ExeDir the current directory again. The caller owns the result.
// Children start through platform::CurrentProcessStarter().
platform::ChildProcess RunProcess(const std::string& commandLine, const std::string& folder,
                                  const platform::PipeEnd* in, const platform::PipeEnd* out,
                                  const platform::PipeEnd* err, const std::string& requiredFile);

// The same with every start option (a fourth descriptor, ending with the
// starting thread).
platform::ChildProcess RunProcess(const std::string& commandLine, const std::string& folder,
                                  const platform::ChildStdio& stdio, const std::string& requiredFile);

// The OS error number of this thread's last failed RunProcess (2 when the
// required file was missing).
int RunProcessLastError();
