#pragma once
// The sign-in window's way to the main window.
// UI thread (the thread that runs the message loop).
#include <string>

class CVolanFrame;

// Creates the main window for an accepted sign-in reply and shows it. The
// window owns itself: it deletes itself once its window is destroyed; the
// pointer (also in MainFrameInstance) is valid until then. nullptr when no
// window could be made.
CVolanFrame* OpenMainWindow(const std::string& accountReply);

// The main window made by OpenMainWindow, or nullptr once it is gone.
CVolanFrame* MainFrameInstance();
