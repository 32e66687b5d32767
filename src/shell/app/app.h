#pragma once
// The client's start-up and shutdown sequence. Main thread only.
//
// The windows, the UI library and the service objects are filled in by the
// code that owns them (the entry point installs them in AppSeams() before
// calling VolanMain); a seam left empty is skipped, so the program starts,
// prepares its folders, language and log, and ends cleanly without them.
//
// Process-wide objects and the exit. Worker threads are detached and may
// still run while the exit path runs (a sign-in, a refresh, a connect, a
// probe). So every process-wide object a worker can touch - the HTTP handle
// table and CA bundle, the endpoint state, the sign-in client, the log and
// the paths, the language table, the connector registry, the UI library's
// tables - is made once and never destroyed: a
// function-local `static T& x = *new T;`, or a namespace-scope reference made
// the same way when nothing uses it before main. Locks too: a std::mutex has
// a destructor with the Windows toolchain. Only atomics, pointers and numbers
// need nothing. No static destructor and no ReleaseGlobals step frees such
// an object; the end of the process takes them. The connectors are the one
// thing ReleaseGlobals ends: each one's Destroy stops its child and waits for
// its own workers first (they are counted), so none of them is left running
// on a freed connector. The settings store alone is
// saved by its destructor after main: workers never read it (they get their
// request made on the UI thread).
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
  // ReleaseGlobals' steps, in order. None may free or invalidate what a
  // worker may still use (see above).
  std::vector<std::function<void()>> releaseGlobals;
};

// The process-wide seams.
AppHooks& AppSeams();

// Another copy runs: bring its main window (with its shaped background) or
// else its sign-in window to the front. While only its update-check window
// is open nothing is shown.
void BringOtherInstanceForward(platform::InstanceWindows& windows);

// The exit steps after the message loop. It frees nothing a worker may
// still use: the service objects live until the process ends.
void ReleaseGlobals();

// Runs the whole program; always returns 0.
int VolanMain();
