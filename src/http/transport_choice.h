#pragma once
// Which HTTP transport the WinHttp* wrappers use: the OS one, or a fake a
// test installs. Switch only while no request is under way (tests set it up
// before starting threads).
#include "platform/http_transport.h"

platform::HttpTransport& ActiveHttpTransport();

// Installs `fake` for the lifetime of the guard.
class ScopedHttpTransport {
 public:
  explicit ScopedHttpTransport(platform::HttpTransport& fake);
  ~ScopedHttpTransport();
  ScopedHttpTransport(const ScopedHttpTransport&) = delete;
  ScopedHttpTransport& operator=(const ScopedHttpTransport&) = delete;

 private:
  platform::HttpTransport* previous_;
};
