#pragma once
// Opens a web page in the user's browser (ShellExecuteW "open" / xdg-open),
// without waiting. Any thread.
#include <string>

namespace platform {

// Only http:// and https:// addresses are opened: a page address comes from
// the service's files, and the shell would run a program or open a local
// file for anything else. False when refused or when nothing could start.
bool OpenWebPage(const std::string& url);

// Whether `url` is an address OpenWebPage would open.
bool IsWebAddress(const std::string& url);

}  // namespace platform
