#pragma once
// STAND-IN for the main window, until it lands: a plain window that shows
// what the sign-in handed over (account kind, paid-until date, service id,
// node count), so a start can be followed to its end. The main window
// replaces it behind the same opener; nothing else depends on it.
// UI thread.
#include <string>

// Opens the stand-in with the account reply; false when no window could be
// made. Closing it ends the program, as closing the main window does.
bool OpenMainStandIn(const std::string& accountReply);
