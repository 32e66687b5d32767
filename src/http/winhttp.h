#pragma once
// Thin blocking wrappers over the OS HTTP client: a session, a connection to
// one host and one request at a time on it. Every failure raises
// CHttpException (http_error.h); a reply status other than 200 is not a
// failure here, callers read statusCode.
//
// Threads: an object belongs to the thread that made it; nothing here is
// shared between threads.
#include <cstdint>
#include <optional>
#include <string>

#include "http/http_error.h"
#include "platform/http_transport.h"

class WinHttpHandle {
 public:
  WinHttpHandle();
  // Closes; a failing close during destruction is swallowed so that an
  // earlier error is the one that reaches the caller.
  virtual ~WinHttpHandle();
  WinHttpHandle(const WinHttpHandle&) = delete;
  WinHttpHandle& operator=(const WinHttpHandle&) = delete;

  // Creates the OS handle of this level: true, or raises.
  virtual bool Open() = 0;
  // Closes a held handle (zero is left alone); raises 1001 on failure.
  void Close();

  platform::HttpHandle handle = 0;

 protected:
  platform::HttpTransport& transport_;
};

class WinHttpSession : public WinHttpHandle {
 public:
  explicit WinHttpSession(std::string agentText);

  // Reads the browser proxy settings: a proxy list makes the session use it
  // (access type 3) with its bypass list; no list keeps access type 1.
  // false when the settings could not be read (the session stays direct).
  bool DetectProxy();
  bool Open() override;  // raises 1003
  bool SetTimeouts();    // 10 s resolve, 20 s connect, 10 s send, 15 s receive; raises 1009

  std::string agent;
  uint32_t accessType = platform::kHttpAccessNoProxy;
  std::optional<std::string> proxy;
  std::optional<std::string> proxyBypass;
  uint32_t flags = 0;
};

// One split URL. Host and path must fit 1024 and 3072 characters with the
// terminator.
struct UrlParts {
  static constexpr size_t kHostChars = 1024;
  static constexpr size_t kPathChars = 3072;

  // A URL naming neither "https://" nor "http://" is taken as http. Raises 1010.
  void Crack(const std::string& url);
  // The path with the query, as sent.
  std::string Target() const;

  std::string host;
  std::string path;
  std::string extra;  // "?..." when the URL has a query
  uint16_t port = 0;
  bool secure = false;
};

class WinHttpConnection : public WinHttpHandle {
 public:
  WinHttpConnection(platform::HttpHandle sessionHandle, const UrlParts& parts);
  bool Open() override;  // raises 1004

  platform::HttpHandle session;
  std::string host;
  uint16_t port;
};

class WinHttpRequest : public WinHttpHandle {
 public:
  // Bodies read into memory stop here; a larger reply is error 1011.
  static constexpr size_t kMaxTextBytes = 16u << 20;

  WinHttpRequest(platform::HttpHandle connectionHandle, std::string verbText,
                 const UrlParts& parts);

  bool Open() override;                                 // raises 1005
  bool SetFormBody(const char* data, uint32_t length);  // raises 1006
  bool Send();                                          // raises 1007
  bool ReadText();                                      // raises 1011

  uint32_t contentLength = 0;  // 0 when the reply has none
  const char* body = nullptr;
  uint32_t bodyLength = 0;
  std::string header;
  std::string responseText;  // UTF-8, up to the body's first zero byte
  uint32_t statusCode = 0;
  platform::HttpHandle connection;
  std::string verb;
  std::string path;  // the request target, query included
  bool secure;
};
