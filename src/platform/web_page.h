#pragma once
// Opening a web page in the user's browser (ShellExecuteW "open" / xdg-open).
// Any thread; neither call waits for the browser.
#include <string>
#include <string_view>

namespace platform {

// Whether `url` is an http or https address (scheme case-insensitive, a
// host after "//", no control characters or blanks). Only these are handed
// to the system's opener, which would otherwise run files and programs.
bool IsWebAddress(std::string_view url);

// Opens `url` when IsWebAddress says yes; true when the opener started.
bool OpenWebPage(const std::string& url);

}  // namespace platform
