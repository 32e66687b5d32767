#pragma once
// The OS HTTP client behind the WinHttp* wrappers: WinHTTP on Windows,
// libcurl on Linux. The operations mirror the WinHTTP calls one to one so the
// wrappers behave alike on both systems: blocking calls, handles that are
// plain numbers (0 = none), and a pull model for the reply body (ask what is
// ready, read that much). Failed calls return false / 0 and leave a WinHTTP
// error number for LastError() on the calling thread, on both systems.
//
// Threads: any thread. One handle is used by one thread at a time; separate
// handles may be used on separate threads at once.
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

using HttpHandle = std::uintptr_t;

// WinHTTP access types.
inline constexpr uint32_t kHttpAccessNoProxy = 1;
inline constexpr uint32_t kHttpAccessNamedProxy = 3;

// Error numbers as WinHTTP reports them; the Linux back end maps its own
// failures onto these so that messages read the same on both systems.
enum HttpErrorNumber : uint32_t {
  kHttpErrInvalidHandle = 6,
  kHttpErrNotEnoughMemory = 8,
  kHttpErrInvalidParameter = 87,
  kHttpErrInsufficientBuffer = 122,
  kHttpErrTimeout = 12002,
  kHttpErrInternal = 12004,
  kHttpErrInvalidUrl = 12005,
  kHttpErrUnrecognizedScheme = 12006,
  kHttpErrNameNotResolved = 12007,
  kHttpErrIncorrectHandleState = 12019,
  kHttpErrCannotConnect = 12029,
  kHttpErrConnectionError = 12030,
  kHttpErrSecureCertDateInvalid = 12037,
  kHttpErrSecureCertCnInvalid = 12038,
  kHttpErrSecureInvalidCa = 12045,
  kHttpErrSecureCertRevFailed = 12057,
  kHttpErrHeaderNotFound = 12150,
  kHttpErrInvalidServerResponse = 12152,
  kHttpErrRedirectFailed = 12156,
  kHttpErrSecureFailure = 12175,
};

// The current user's browser proxy settings (either list may be absent).
struct BrowserProxy {
  std::optional<std::string> proxy;
  std::optional<std::string> bypass;
};

// One URL split the WinHTTP way. `extra` is the query (and fragment) with
// its leading "?", kept apart from `path`.
struct CrackedUrl {
  bool secure = false;  // https
  std::string host;
  uint16_t port = 0;
  std::string path;
  std::string extra;
};

class HttpTransport {
 public:
  virtual ~HttpTransport() = default;

  // false when the settings could not be read at all.
  [[nodiscard]] virtual bool GetBrowserProxy(BrowserProxy& out) = 0;
  virtual HttpHandle OpenSession(const std::string& agent, uint32_t accessType,
                                 const std::optional<std::string>& proxy,
                                 const std::optional<std::string>& bypass) = 0;
  [[nodiscard]] virtual bool SetTimeouts(HttpHandle session, int resolveMs, int connectMs, int sendMs,
                           int receiveMs) = 0;
  // Host and path must fit buffers of hostChars / pathChars characters
  // including the terminator; longer ones fail with kHttpErrInsufficientBuffer.
  [[nodiscard]] virtual bool CrackUrl(const std::string& url, size_t hostChars, size_t pathChars,
                        CrackedUrl& out) = 0;
  virtual HttpHandle Connect(HttpHandle session, const std::string& host, uint16_t port) = 0;
  // `target` is the path with the query; `secure` asks for TLS with
  // certificate and host-name checks against the system's CA store.
  virtual HttpHandle OpenRequest(HttpHandle connection, const std::string& verb,
                                 const std::string& target, bool secure) = 0;
  // One "Name: value" line, added (not replacing).
  [[nodiscard]] virtual bool AddHeader(HttpHandle request, const std::string& header) = 0;
  [[nodiscard]] virtual bool SendRequest(HttpHandle request, const void* body, uint32_t length) = 0;
  // Waits for the reply head.
  [[nodiscard]] virtual bool ReceiveResponse(HttpHandle request) = 0;
  [[nodiscard]] virtual bool QueryStatusCode(HttpHandle request, uint32_t& status) = 0;
  // Fails with kHttpErrHeaderNotFound when the reply has no Content-Length.
  [[nodiscard]] virtual bool QueryContentLength(HttpHandle request, uint32_t& length) = 0;
  // Body bytes ready now; 0 means the body is complete.
  [[nodiscard]] virtual bool QueryDataAvailable(HttpHandle request, uint32_t& available) = 0;
  [[nodiscard]] virtual bool ReadData(HttpHandle request, void* buffer, uint32_t toRead, uint32_t& read) = 0;
  [[nodiscard]] virtual bool CloseHandle(HttpHandle handle) = 0;
  // The error number of this thread's last failed call.
  [[nodiscard]] virtual uint32_t LastError() = 0;
};

// The OS implementation (one per process).
HttpTransport& SystemHttpTransport();

// Trusts only the PEM certificates in `pemFile` for https, instead of the
// system store. Linux only (test servers with a throwaway CA); returns false
// where the OS store cannot be replaced (Windows). Call before any request.
[[nodiscard]] bool UseCaBundleFile(const std::string& pemFile);

}  // namespace platform
