#pragma once
// The client's start-up and shutdown sequence. Main thread only.
//
// The windows, the UI library and the service objects are filled in by the
// code that owns them (the entry point installs them in AppSeams() before
// calling VolanMain); a seam left empty is skipped, so the program starts,
// prepares its folders, language and log, and ends cleanly without them.
#include <functional>
#include <string>
#include <vector>

namespace platform {
class InstanceWindows;
}

struct AppHooks {
  // Systems older than Vista: repair the network binding order.
  std::function<void()> repairBindingOrder;
  // Give the UI library the program instance, resource path and skin.
  // Returns a problem for the log (written once the log is open), or "".
  std::function<std::string()> startUi;
  // First step of InitEnvironment: the remote-access IPsec policy value.
  std::function<void()> checkIpsecPolicy;
  // Create and show the update-check window; false when it cannot be made
  // (the program then ends at once).
  std::function<bool()> openFirstWindow;
  // Run the UI message loop until the quit message.
  std::function<void()> runMessageLoop;
  // ReleaseGlobals, in order: connectors, sign-in client, update checker.
  std::vector<std::function<void()>> releaseGlobals;
};

// The process-wide seams.
AppHooks& AppSeams();

// Another copy runs: bring its main window (with its shaped background) or
// else its sign-in window to the front. While only its update-check window
// is open nothing is shown.
void BringOtherInstanceForward(platform::InstanceWindows& windows);

// Releases the long-lived service objects after the message loop.
void ReleaseGlobals();

// Runs the whole program; always returns 0.
int VolanMain();
