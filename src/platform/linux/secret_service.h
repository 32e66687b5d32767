#pragma once
// Linux only: secrets kept by the desktop's Secret Service (libsecret).
// Any thread, one call at a time per thread. A keyring that does not answer
// (locked behind a prompt nobody sees, or hung) cannot hold a caller for
// longer than the time limit (secret_places.h): the call is then cancelled
// and reported as silent.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace platform::linux_secret {

// Whether a session bus is there to ask (the service itself may still be
// missing; the calls below then fail).
[[nodiscard]] bool ServiceAvailable();

// How a call ended.
enum class Answer { Done, Failed, Silent };

// Stores `plain` under `slot`, replacing what the slot held; the reference
// to keep is the slot itself.
Answer StoreInService(std::string_view plain, std::string_view slot);
// Done with the secret, or Failed when there is no such item (or an error).
Answer LookupInService(std::string_view reference, std::string* secret);
// Removes the slot's item; Done also when there was none.
Answer ClearInService(std::string_view slot);

}  // namespace platform::linux_secret
