#pragma once
// Where the Linux side of secret_protect.h keeps secrets. Windows keeps
// them in the DPAPI blob alone and asks none of this.
//
// Threads: any; install only while no other thread protects or reads a
// secret.
#include <chrono>
#include <memory>
#include <string>

namespace platform {

// The places behind the secret calls. Tests install a fake
// (tests/fakes/fake_secret_places.h); the program never does.
class SecretPlaces {
 public:
  virtual ~SecretPlaces() = default;
  // The key file used when no Secret Service is there; empty: none.
  virtual std::string KeyFile() = 0;
  // Whether the Secret Service may be used (when a session bus is there).
  virtual bool ServiceAllowed() = 0;
  // How long one Secret Service call may take before it is cancelled.
  virtual std::chrono::milliseconds ServiceTimeout() = 0;
};

// The system's places: the key file named by VOLAN_SECRET_KEY_FILE, else
// $XDG_CONFIG_HOME/volan/secret.key or ~/.config/volan/secret.key; the
// Secret Service allowed; 5 s a call.
std::unique_ptr<SecretPlaces> MakeSystemSecretPlaces();

// The places in use: the system's unless others were installed. The
// installed ones live until the next install (nullptr restores the
// system's).
SecretPlaces& CurrentSecretPlaces();
void InstallSecretPlaces(std::unique_ptr<SecretPlaces> places);

}  // namespace platform
