#pragma once
// One running copy per user: a named lock the first process takes and keeps
// until it ends. Windows: a named mutex (CreateMutexW, ERROR_ALREADY_EXISTS).
// Linux: an exclusive flock on a file in a folder only this user can write
// to, the same for every process of the user: $XDG_RUNTIME_DIR, else
// ~/.cache/volan, else /tmp/volan-<uid> (each used only when it is the
// user's own and closed to others, so another user cannot take the lock
// first). Main thread, at start-up.
#include <string_view>

namespace platform {

enum class InstanceLock {
  Acquired,        // we are the only copy; the lock stays held until exit
  HeldElsewhere,   // another process holds it
  Failed,          // the lock could not be made at all
};

// `name` is e.g. "SINGLE_INSTANCE_KEYWORD". Characters other than letters,
// digits, '-', '_' and '.' are replaced in the Linux file name.
InstanceLock AcquireInstanceLock(std::string_view name);

}  // namespace platform
