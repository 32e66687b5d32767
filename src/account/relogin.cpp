/*
 * Runs the main window's refresh on a worker and hands accepted replies to the window's
 * NodesReadyTarget. The global target pointer and each target's queue have separate locks. Relogin
 * holds the global lock across Deliver, so SetNodesReadyTarget cannot remove a target during a
 * delivery.
 */
#include "account/relogin.h"

#include "account/endpoints.h"
#include "account/sign_in_reply.h"
#include "account/sign_in_request.h"
#include "http/http_ops.h"

namespace {

// Held while a refresh delivers, so that removing a target waits for it.
std::mutex& TargetLock() {
  static std::mutex& m = *new std::mutex;
  return m;
}
NodesReadyTarget* g_target = nullptr;  // guarded by TargetLock()

}  // namespace

std::optional<RefreshRequest> MakeRefreshRequest() {
  std::optional<std::string> body = SignInBody(SignInKind::Refresh, CurrentAccountFields());
  if (!body) return std::nullopt;
  return RefreshRequest{ServiceEndpoints().signInUrl, std::move(*body)};
}

void NodesReadyTarget::Deliver(std::string reply) {
  uint64_t mine;
  {
    std::lock_guard<std::mutex> lock(m_);
    mine = ++sequence_;
    replies_.push_back({mine, std::move(reply)});
  }
  // The post runs outside m_, so the window thread can call Take while the post is in progress.
  if (post_ && post_()) return;
  // No message will come for it.
  std::lock_guard<std::mutex> lock(m_);
  // The entry is found by its sequence number because another delivery or a Take may have changed
  // the queue since the push.
  for (auto it = replies_.begin(); it != replies_.end(); ++it) {
    if (it->first == mine) {
      replies_.erase(it);
      break;
    }
  }
}

std::optional<std::string> NodesReadyTarget::Take() {
  std::lock_guard<std::mutex> lock(m_);
  if (replies_.empty()) return std::nullopt;
  std::string reply = std::move(replies_.front().second);
  replies_.pop_front();
  return reply;
}

void SetNodesReadyTarget(NodesReadyTarget* target) {
  std::lock_guard<std::mutex> lock(TargetLock());
  g_target = target;
}

void Relogin(const RefreshRequest& request) {
  std::string reply;
  SessionSlot slot;
  int r = HttpPost(reply, slot, request.url, request.body);
  slot.reset();
  if (r != 0) return;
  CheckedReply checked = CheckReply(reply);
  // Transport errors, replies without a "|" and refusals are all dropped without any notice.
  if (!checked.hasBar || !checked.accepted) return;
  std::lock_guard<std::mutex> lock(TargetLock());
  if (g_target) g_target->Deliver(std::move(reply));
}
