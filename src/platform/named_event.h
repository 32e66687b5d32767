#pragma once
// Named events shared with other processes (Windows kernel objects). Linux has
// none: there the functions report that no such event exists, and a child is
// asked to stop through ChildProcess::SendTerminate instead. Any thread.
#include <string>

namespace platform {

// Opens the event `name` made by another process and signals it. False when
// no such event exists (nobody is watching it) or it cannot be signalled.
[[nodiscard]] bool SignalNamedEvent(const std::string& name);

}  // namespace platform
