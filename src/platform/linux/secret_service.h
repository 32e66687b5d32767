#pragma once
// Linux only: secrets kept by the desktop's Secret Service (libsecret).
// Any thread; calls block on D-Bus.
#include <optional>
#include <string>
#include <string_view>

namespace platform::linux_secret {

// Whether a session bus is there to ask (the service itself may still be
// missing; the calls below then fail).
[[nodiscard]] bool ServiceAvailable();

// Stores `plain` under `slot`, replacing what the slot held; returns the
// reference to keep.
std::optional<std::string> StoreInService(std::string_view plain, std::string_view slot);
std::optional<std::string> LookupInService(std::string_view reference);

}  // namespace platform::linux_secret
