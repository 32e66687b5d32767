#pragma once
// Starts a windowed program the way a user would (ShellExecuteW "open" with
// a normal window / a detached child on Linux), without waiting for it.
// Any thread.
#include <string>

namespace platform {

// The file-name ending of this system's programs (".exe" / "").
const char* ProgramSuffix();

// Starts `program` (a full UTF-8 path) with `argument` as its only argument
// (none when empty), in the program's own folder. true when it started.
bool StartProgram(const std::string& program, const std::string& argument);

}  // namespace platform
