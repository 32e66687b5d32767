#include "settings/password_sealer.h"

#include <algorithm>
#include <memory>
#include <system_error>
#include <utility>

#include "settings/password_form.h"
#include "shell/base64.h"

namespace {
// No log line here: the worker may still run while the process ends, when
// the log is already gone. A silent keyring only sends the password to the
// key file.
std::string Seal(std::string& plain, const std::string& slot) {
  const Base64 codec;
  std::string stored = SealPassword(plain, slot, codec);
  std::fill(plain.begin(), plain.end(), '\0');
  return stored;
}
}  // namespace

void PasswordSealer::Start(std::string plain, std::string slot) {
  // Shared, so that the password is wiped once whichever way it is sealed.
  auto secret = std::make_shared<std::string>(std::move(plain));
  auto work = [prev = last_, secret, slot = std::move(slot)]() mutable {
    if (prev.valid()) {
      prev.wait();
      prev = {};
    }
    return Seal(*secret, slot);
  };
  try {
    last_ = std::async(std::launch::async, work).share();
  } catch (const std::system_error&) {
    // No thread to be had: protect here rather than not at all.
    std::promise<std::string> done;
    done.set_value(work());
    last_ = done.get_future().share();
  }
}

std::string PasswordSealer::Wait() {
  if (!last_.valid()) return {};
  std::string stored = last_.get();
  last_ = {};
  return stored;
}
