#pragma once
// Checks a file name that arrives from the service (an update list entry)
// before it may name a file below the program folder. Any thread.
#include <string_view>

namespace platform {

// True for a relative path below the current folder: non-empty parts
// separated by "\" or "/", no "." or ".." part, no drive letter or ":" at
// all, no leading separator (absolute or UNC), no control characters or
// characters Windows refuses in names (<>"|?*), no part ending in a blank or
// a dot, and no device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, also with an
// extension such as "nul.txt") as any part.
bool IsSafeRelativePath(std::string_view name);

}  // namespace platform
