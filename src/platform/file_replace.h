#pragma once
// Puts a finished file in place of another in one step, so a reader sees the
// old file or the new one, never a half-written one. Any thread.
#include <string_view>

namespace platform {

// Renames `from` to `to`, replacing `to` when it exists (MoveFileExW with
// MOVEFILE_REPLACE_EXISTING / rename(2)). UTF-8 paths.
bool ReplaceFileWith(std::string_view from, std::string_view to);

}  // namespace platform
