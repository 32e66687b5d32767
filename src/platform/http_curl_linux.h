#pragma once
// The pieces of the libcurl transport (Linux only): the objects behind the
// handle numbers, the handle table, and one request's transfer. One curl
// multi handle per request drives the transfer only while the caller waits
// in a call, and the write callback pauses curl once a bounded buffer is
// full, so the pull model (available / read) never buffers more than
// kBufferCap plus one delivery.
//
// Threads: one handle is used by one thread at a time; the handle table and
// the CA setting take their own locks.
#include <curl/curl.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/http_transport.h"

namespace platform::curl {

inline constexpr size_t kBufferCap = 256 * 1024;

// Sets this thread's last error and returns false.
bool Fail(uint32_t error);
uint32_t LastError();

enum class Kind { Session, Connection, Request };

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Kind kind;
};

struct Session : Object {
  Session() : Object(Kind::Session) {}
  std::string agent;
  uint32_t accessType = kHttpAccessNoProxy;
  std::optional<std::string> proxy, bypass;
  int resolveMs = 0, connectMs = 60000, sendMs = 30000, receiveMs = 30000;
};

struct Connection : Object {
  Connection() : Object(Kind::Connection) {}
  Session settings;  // a copy: WinHTTP lets the session close first
  std::string host;
  uint16_t port = 0;
};

struct Request : Object {
  Request() : Object(Kind::Request) {}
  ~Request() override;
  Session settings;
  std::string url;
  std::string verb;
  bool secure = false;
  curl_slist* headers = nullptr;
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  bool sent = false;
  bool connected = false;
  bool headDone = false;
  bool done = false;
  CURLcode result = CURLE_OK;
  bool paused = false;
  bool sawLocation = false;
  long redirectsLeft = 10;
  uint64_t progress = 0;
  curl_off_t lastUp = 0;
  std::string buffer;
  size_t readPos = 0;
  std::optional<uint32_t> contentLength;
  char errorText[CURL_ERROR_SIZE] = {};

  size_t Buffered() const { return buffer.size() - readPos; }
};

// The handle table: a stale or foreign number is refused, not followed.
HttpHandle Register(Object* o);
Object* FindObject(HttpHandle h, Kind kind);
template <class T>
T* Find(HttpHandle h, Kind kind) {
  return static_cast<T*>(FindObject(h, kind));
}
// Takes the object out of the table; nullptr when the number is unknown.
Object* Unregister(HttpHandle h);

void InitCurlOnce();
// The PEM file trusted instead of the system store; empty for the store.
std::string CaBundle();
void SetCaBundle(const std::string& pemFile);

// The URL for curl: scheme, host, port and the escaped target.
std::string RequestUrl(bool secure, const std::string& host, uint16_t port,
                       const std::string& target);

// Sets the request up on its easy and multi handles and adds it; the
// transfer runs in Pump. false (with the error set) when that fails.
bool StartTransfer(Request& r, const void* body, uint32_t length);

// Runs the transfer until `ready` holds or it ends. Once connected, a wait
// with no progress for the receive time-out ends it with 12002, as WinHTTP's
// receive time-out does; before that curl's own connect time-out applies.
void Pump(Request& r, const std::function<bool()>& ready);

// The WinHTTP error number for a finished transfer's curl result.
uint32_t MapCurlError(Request& r, CURLcode code);

}  // namespace platform::curl
