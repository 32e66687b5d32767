#include "account/relogin.h"

#include <mutex>

#include "account/endpoints.h"
#include "account/sign_in_reply.h"
#include "account/sign_in_request.h"
#include "http/http_ops.h"

namespace {

std::mutex g_targetMutex;
NodesReadyTarget g_target;

}  // namespace

void SetNodesReadyTarget(NodesReadyTarget target) {
  std::lock_guard<std::mutex> lock(g_targetMutex);
  g_target = std::move(target);
}

void Relogin() {
  const std::string body = SignInBody(SignInKind::Refresh);
  const std::string url = ServiceEndpoints().signInUrl;
  std::string reply;
  SessionSlot slot;
  int r = HttpPost(reply, slot, url, body);
  slot.reset();
  if (r != 0) return;
  CheckedReply checked = CheckReply(reply);
  if (!checked.hasBar || !checked.accepted) return;
  NodesReadyTarget target;
  {
    std::lock_guard<std::mutex> lock(g_targetMutex);
    target = g_target;
  }
  if (target) target(reply);
}
