/*
 * Shares the move operations of ChildProcess across platforms, and splits a command line into
 * arguments, honoring double quotes and the backslashes before them. A move hands the handle, id
 * and exit code to the target and leaves the source holding none.
 */
#include "platform/process.h"

namespace platform {

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : handle_(other.handle_), id_(other.id_), exitCode_(other.exitCode_) {
  other.handle_ = PipeEnd::kNone;
  other.id_ = 0;
  other.exitCode_.reset();
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    // The child this object held is released first, so it is not lost when the new one is taken
    // over.
    Release();
    handle_ = other.handle_;
    id_ = other.id_;
    exitCode_ = other.exitCode_;
    other.handle_ = PipeEnd::kNone;
    other.id_ = 0;
    other.exitCode_.reset();
  }
  return *this;
}

// Example: a "b c" d\"e gives a, then b c, then d"e. Blanks and tabs separate arguments only
// outside quotes.
std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> args;
  size_t i = 0;
  const size_t n = line.size();
  for (;;) {
    while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= n) break;
    std::string arg;
    bool quoted = false;
    while (i < n) {
      char c = line[i];
      if (!quoted && (c == ' ' || c == '\t')) break;
      if (c == '\\') {
        size_t slashes = 0;
        while (i < n && line[i] == '\\') ++slashes, ++i;
        if (i < n && line[i] == '"') {
          // 2k backslashes + quote: k backslashes, quote toggles;
          // 2k+1 backslashes + quote: k backslashes and a literal quote.
          arg.append(slashes / 2, '\\');
          if (slashes % 2) {
            arg.push_back('"');
            ++i;
          }
        } else {
          arg.append(slashes, '\\');
        }
        // With an even count the quote is left unread, so the next pass toggles quoting on it.
        continue;
      }
      if (c == '"') {
        // A doubled quote inside quotes is a literal quote.
        if (quoted && i + 1 < n && line[i + 1] == '"') {
          arg.push_back('"');
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      arg.push_back(c);
      ++i;
    }
    // Pushed even when empty, so "" on its own yields one empty argument.
    args.push_back(std::move(arg));
  }
  return args;
}

}  // namespace platform
