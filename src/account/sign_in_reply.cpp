#include "account/sign_in_reply.h"

// Only the head before the first "|" is searched, so "no|yes" is a refusal whose message is "yes".
CheckedReply CheckReply(std::string_view reply) {
  CheckedReply out;
  size_t bar = reply.find('|');
  if (bar == std::string_view::npos) return out;
  out.hasBar = true;
  out.accepted = reply.substr(0, bar).find("yes") != std::string_view::npos;
  out.message = std::string(reply.substr(bar + 1));
  return out;
}
