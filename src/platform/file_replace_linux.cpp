/*
 * Replaces one file with another through std::rename; true on success.
 */
#include <cstdio>
#include <string>

#include "platform/file_replace.h"

namespace platform {

bool ReplaceFileWith(std::string_view from, std::string_view to) {
  return std::rename(std::string(from).c_str(), std::string(to).c_str()) == 0;
}

}  // namespace platform
