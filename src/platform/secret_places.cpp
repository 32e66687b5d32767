#include "platform/secret_places.h"

#include <mutex>

namespace platform {
namespace {

std::mutex& Guard() {
  static std::mutex& m = *new std::mutex;
  return m;
}

std::unique_ptr<SecretPlaces>& Slot() {
  static std::unique_ptr<SecretPlaces>& places = *new std::unique_ptr<SecretPlaces>;
  return places;
}

}  // namespace

SecretPlaces& CurrentSecretPlaces() {
  std::lock_guard<std::mutex> hold(Guard());
  if (!Slot()) Slot() = MakeSystemSecretPlaces();
  return *Slot();
}

void InstallSecretPlaces(std::unique_ptr<SecretPlaces> places) {
  std::lock_guard<std::mutex> hold(Guard());
  Slot() = places ? std::move(places) : MakeSystemSecretPlaces();
}

}  // namespace platform
