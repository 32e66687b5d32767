#pragma once
// The main window's refresh of its account data on a worker thread: the
// sign-in request marked "loginLog=0", posted to the URL that accepted last.
// An accepted reply goes to the nodes-ready target; anything else changes
// nothing and reports nothing.
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

// The message the main window receives (wParam 0, lParam 0) for each
// accepted reply.
inline constexpr unsigned WM_NODES_READY = 1026;

// What one refresh sends and where; made on the UI thread, so the worker
// reads neither the settings nor the endpoint state.
struct RefreshRequest {
  std::string url;
  std::string body;
};

// UI thread: the refresh of the current account to the URL that accepted
// last; nullopt when the account text holds a character GBK cannot write
// (no refresh is made then).
std::optional<RefreshRequest> MakeRefreshRequest();

// The main window's end of the refresh. Each accepted reply is handed over
// as the window's own copy together with one WM_NODES_READY; the window
// takes it with Take on its own thread, so no worker ever writes what the
// window reads.
//
// Ownership: the main window owns its target. It installs it with
// SetNodesReadyTarget before the first refresh and removes it
// (SetNodesReadyTarget(nullptr)) before the target dies; the removal waits
// for a delivery in flight. Replies whose message never arrives (the window
// went first) die with the target.
class NodesReadyTarget {
 public:
  // `post` posts WM_NODES_READY to the window and returns whether it was
  // queued. It runs on the refresh worker and must not wait for the
  // window's thread (post, never send).
  explicit NodesReadyTarget(std::function<bool()> post) : post_(std::move(post)) {}

  // Refresh worker: keeps `reply` for the window, then posts the message.
  void Deliver(std::string reply);
  // Window thread, on WM_NODES_READY: the reply that message announced,
  // oldest first; nullopt when there is none.
  std::optional<std::string> Take();

 private:
  std::function<bool()> post_;
  std::mutex m_;
  uint64_t sequence_ = 0;
  std::deque<std::pair<uint64_t, std::string>> replies_;
};

// UI thread. Replacing or removing the target waits until no refresh is
// delivering to the old one.
void SetNodesReadyTarget(NodesReadyTarget* target);

// Worker thread.
void Relogin(const RefreshRequest& request);
