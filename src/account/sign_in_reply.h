#pragma once
// Reading the service's check reply: "<head>|<rest>". The head decides:
// containing "yes" accepts, anything else refuses; the rest is the service's
// message after a refusal. Pure; any thread.
#include <string>
#include <string_view>

struct CheckedReply {
  bool hasBar = false;    // no "|": not a reply of the service at all
  bool accepted = false;  // the head contains "yes"
  std::string message;    // the text after the first "|"
};

CheckedReply CheckReply(std::string_view reply);
