/*
 * Linux has no named events, so signalling always reports that none exists.
 */
#include "platform/named_event.h"

namespace platform {

bool SignalNamedEvent(const std::string&) { return false; }

}  // namespace platform
