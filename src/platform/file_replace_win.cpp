/*
 * Replaces a file with MoveFileExW, overwriting the target and returning only once the move is
 * written to disk.
 */
#include <windows.h>

#include "platform/file_replace.h"
#include "platform/win/wide.h"

namespace platform {

bool ReplaceFileWith(std::string_view from, std::string_view to) {
  return MoveFileExW(win::Widen(from).c_str(), win::Widen(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace platform
