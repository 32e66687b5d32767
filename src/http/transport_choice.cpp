/*
 * Holds an atomic override of the HTTP transport and falls back to the OS transport when no
 * override is installed.
 */
#include "http/transport_choice.h"

#include <atomic>

namespace {
std::atomic<platform::HttpTransport*> g_override{nullptr};
}

platform::HttpTransport& ActiveHttpTransport() {
  platform::HttpTransport* t = g_override.load();
  return t ? *t : platform::SystemHttpTransport();
}

// exchange keeps the earlier override, so nested guards restore in reverse order.
ScopedHttpTransport::ScopedHttpTransport(platform::HttpTransport& fake)
    : previous_(g_override.exchange(&fake)) {}

ScopedHttpTransport::~ScopedHttpTransport() { g_override.store(previous_); }
