#pragma once
// Protects the remembered password away from the caller's thread: a keyring
// that is slow, locked behind a prompt or hung must not hold the window
// that sets the password. Protections run one after another in the order
// they were asked for, so an older one never overwrites a newer one in the
// keyring.
//
// Owned by its SettingStore. Each worker works on its own copies of the
// password and slot; the last copy of a PasswordSealer to go (or Wait)
// waits for the workers, so none outlives the store.
// Threads: the thread that owns the store (the window thread at run time,
// the main thread at exit).
#include <future>
#include <string>

class PasswordSealer {
 public:
  // Starts protecting `plain` for `slot` after what is already running;
  // returns at once.
  void Start(std::string plain, std::string slot);
  bool Running() const { return last_.valid(); }
  // Waits for every protection started; the stored text of the last one
  // ("" when it could not be protected, or none was started).
  std::string Wait();

 private:
  std::shared_future<std::string> last_;
};
