#pragma once
// The main window's refresh of its account data on a worker thread: the
// sign-in request marked "loginLog=0", posted to the URL that accepted last.
// An accepted reply goes to the nodes-ready target; anything else changes
// nothing and reports nothing.
#include <functional>
#include <string>

// The message the main window receives (wParam 0, lParam 0) once the new
// account reply is stored.
inline constexpr unsigned WM_NODES_READY = 1026;

// Stores the reply as the main window's account reply and posts
// WM_NODES_READY to it. Installed by the main window on the UI thread before
// any refresh starts; called on the refresh worker.
using NodesReadyTarget = std::function<void(const std::string& reply)>;
void SetNodesReadyTarget(NodesReadyTarget target);

// Worker thread.
void Relogin();
