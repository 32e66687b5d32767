#pragma once
// Linux only: the per-user key file behind the stored-secret encryption.
// Any thread.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace platform::linux_secret {

using Key = std::array<unsigned char, 32>;

// The key; with `create`, a missing file is made (0600, folder 0700) with a
// fresh random key. nullopt when the file is missing (and not to be made),
// of the wrong size, not a regular file or not ours.
std::optional<Key> LoadKey(bool create);

// The key file named by VOLAN_SECRET_KEY_FILE, else under $XDG_CONFIG_HOME
// or ~/.config; empty when there is no home. LoadKey uses the installed
// places' key file instead (secret_places.h).
std::string DefaultKeyFilePath();

}  // namespace platform::linux_secret
