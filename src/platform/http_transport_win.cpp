// WinHTTP itself behind the transport interface.
#include <windows.h>
#include <winhttp.h>

#include <vector>

#include "platform/http_transport.h"
#include "platform/win/wide.h"

namespace platform {
namespace {

// Kept per thread, so LastError reports the failure of this thread's own last call.
thread_local uint32_t t_lastError = 0;

// Takes the error of the call that just failed before anything else runs.
bool Failed() {
  // GetLastError is read straight after the failing WinHTTP call, before any other API call can
  // overwrite it.
  t_lastError = GetLastError();
  return false;
}

// The same, for calls that return a handle, where 0 means failure.
HttpHandle Failed0() {
  t_lastError = GetLastError();
  return 0;
}

// Handle numbers are WinHTTP's own handles, cast to and from the integer type.
HINTERNET H(HttpHandle h) { return reinterpret_cast<HINTERNET>(h); }

// Converts a string that WinHTTP allocated, then frees it with GlobalFree; null gives nullopt.
std::optional<std::string> TakeGlobalText(LPWSTR text) {
  if (!text) return std::nullopt;
  std::string out = win::Narrow(text);
  GlobalFree(text);
  return out;
}

class WinHttpTransport final : public HttpTransport {
 public:
  bool GetBrowserProxy(BrowserProxy& out) override {
    out = BrowserProxy{};
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG cfg{};
    if (!WinHttpGetIEProxyConfigForCurrentUser(&cfg)) return Failed();
    out.proxy = TakeGlobalText(cfg.lpszProxy);
    out.bypass = TakeGlobalText(cfg.lpszProxyBypass);
    // The auto-config URL is not used, but it still has to be freed.
    TakeGlobalText(cfg.lpszAutoConfigUrl);
    return true;
  }

  HttpHandle OpenSession(const std::string& agent, uint32_t accessType,
                         const std::optional<std::string>& proxy,
                         const std::optional<std::string>& bypass) override {
    std::wstring a = win::Widen(agent);
    std::wstring p = proxy ? win::Widen(*proxy) : std::wstring();
    std::wstring b = bypass ? win::Widen(*bypass) : std::wstring();
    // An absent list passes WinHTTP's no-name constants rather than an empty string.
    HINTERNET h = WinHttpOpen(a.c_str(), accessType, proxy ? p.c_str() : WINHTTP_NO_PROXY_NAME,
                              bypass ? b.c_str() : WINHTTP_NO_PROXY_BYPASS, 0);
    if (!h) return Failed0();
    return reinterpret_cast<HttpHandle>(h);
  }

  bool SetTimeouts(HttpHandle session, int resolveMs, int connectMs, int sendMs,
                   int receiveMs) override {
    if (!WinHttpSetTimeouts(H(session), resolveMs, connectMs, sendMs, receiveMs)) return Failed();
    return true;
  }

  bool CrackUrl(const std::string& url, size_t hostChars, size_t pathChars,
                CrackedUrl& out) override {
    out = CrackedUrl{};
    std::wstring w = win::Widen(url);
    // A size of 0 still gets one character, so data() points at real storage.
    std::vector<wchar_t> host(hostChars ? hostChars : 1, L'\0');
    std::vector<wchar_t> path(pathChars ? pathChars : 1, L'\0');
    URL_COMPONENTS uc{};
    uc.dwStructSize = sizeof uc;
    uc.lpszHostName = host.data();
    uc.dwHostNameLength = static_cast<DWORD>(host.size());
    uc.lpszUrlPath = path.data();
    uc.dwUrlPathLength = static_cast<DWORD>(path.size());
    // The query comes back as a pointer into `w`, whatever its length.
    uc.dwExtraInfoLength = static_cast<DWORD>(-1);
    uc.dwSchemeLength = static_cast<DWORD>(-1);
    // WinHTTP copies host and path into the buffers and sets their lengths, while the extra info
    // points into w, which is still alive when it is converted below.
    if (!WinHttpCrackUrl(w.c_str(), static_cast<DWORD>(w.size()), 0, &uc)) return Failed();
    out.secure = uc.nScheme == INTERNET_SCHEME_HTTPS;
    out.host = win::Narrow(std::wstring_view(host.data(), uc.dwHostNameLength));
    out.path = win::Narrow(std::wstring_view(path.data(), uc.dwUrlPathLength));
    // A URL without a query or fragment leaves extra empty.
    if (uc.lpszExtraInfo && uc.dwExtraInfoLength) {
      out.extra = win::Narrow(std::wstring_view(uc.lpszExtraInfo, uc.dwExtraInfoLength));
    }
    out.port = uc.nPort;
    return true;
  }

  HttpHandle Connect(HttpHandle session, const std::string& host, uint16_t port) override {
    std::wstring h = win::Widen(host);
    HINTERNET c = WinHttpConnect(H(session), h.c_str(), port, 0);
    if (!c) return Failed0();
    return reinterpret_cast<HttpHandle>(c);
  }

  HttpHandle OpenRequest(HttpHandle connection, const std::string& verb,
                         const std::string& target, bool secure) override {
    std::wstring v = win::Widen(verb);
    std::wstring t = win::Widen(target);
    // A null version asks for WinHTTP's default, and the default accept types mean no Accept
    // header is sent.
    HINTERNET r = WinHttpOpenRequest(H(connection), v.c_str(), t.c_str(), nullptr,
                                     WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                     secure ? WINHTTP_FLAG_SECURE : 0);
    if (!r) return Failed0();
    return reinterpret_cast<HttpHandle>(r);
  }

  bool AddHeader(HttpHandle request, const std::string& header) override {
    std::wstring h = win::Widen(header);
    // A length of -1 means the header string is null-terminated.
    if (!WinHttpAddRequestHeaders(H(request), h.c_str(), static_cast<DWORD>(-1L),
                                  WINHTTP_ADDREQ_FLAG_ADD)) {
      return Failed();
    }
    return true;
  }

  bool SendRequest(HttpHandle request, const void* body, uint32_t length) override {
    // The body goes out whole: the total length equals the optional data length, and an empty body
    // passes WINHTTP_NO_REQUEST_DATA.
    if (!WinHttpSendRequest(H(request), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                            length ? const_cast<void*>(body) : WINHTTP_NO_REQUEST_DATA, length,
                            length, 0)) {
      return Failed();
    }
    return true;
  }

  bool ReceiveResponse(HttpHandle request) override {
    if (!WinHttpReceiveResponse(H(request), nullptr)) return Failed();
    return true;
  }

  bool QueryStatusCode(HttpHandle request, uint32_t& status) override {
    DWORD v = 0, size = sizeof v;
    // FLAG_NUMBER returns the status as a DWORD instead of text.
    if (!WinHttpQueryHeaders(H(request), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &v, &size, WINHTTP_NO_HEADER_INDEX)) {
      return Failed();
    }
    status = v;
    return true;
  }

  bool QueryContentLength(HttpHandle request, uint32_t& length) override {
    DWORD v = 0, size = sizeof v;
    // Without a Content-Length header this fails, and WinHTTP's error is kept for LastError.
    if (!WinHttpQueryHeaders(H(request),
                             WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &v, &size, WINHTTP_NO_HEADER_INDEX)) {
      return Failed();
    }
    length = v;
    return true;
  }

  bool QueryDataAvailable(HttpHandle request, uint32_t& available) override {
    DWORD v = 0;
    // An available count of 0 means the body is complete.
    if (!WinHttpQueryDataAvailable(H(request), &v)) return Failed();
    available = v;
    return true;
  }

  bool ReadData(HttpHandle request, void* buffer, uint32_t toRead, uint32_t& read) override {
    DWORD got = 0;
    if (!WinHttpReadData(H(request), buffer, toRead, &got)) return Failed();
    read = got;
    return true;
  }

  bool CloseHandle(HttpHandle handle) override {
    if (!WinHttpCloseHandle(H(handle))) return Failed();
    return true;
  }

  uint32_t LastError() override { return t_lastError; }
};

}  // namespace

HttpTransport& SystemHttpTransport() {
  static WinHttpTransport& transport = *new WinHttpTransport;
  return transport;
}

// The Windows store cannot be replaced, so this changes nothing and always reports false.
bool UseCaBundleFile(const std::string&) { return false; }

}  // namespace platform
