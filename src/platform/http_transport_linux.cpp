// libcurl behind the WinHTTP-shaped transport. One curl multi handle per
// request drives the transfer only while the caller waits in a call, and the
// write callback pauses curl once a bounded buffer is full, so the pull model
// (available / read) never buffers more than kBufferCap plus one delivery.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/http_transport.h"
#include "platform/http_url_split.h"

namespace platform {
namespace {

constexpr size_t kBufferCap = 256 * 1024;

thread_local uint32_t t_lastError = 0;

bool Fail(uint32_t error) {
  t_lastError = error;
  return false;
}

std::mutex g_caMutex;
std::string& g_caBundle = *new std::string;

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
  ~Request() override {
    if (multi && easy) curl_multi_remove_handle(multi, easy);
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
    curl_slist_free_all(headers);
  }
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

// Live handles, so that a stale or foreign number is refused, not followed.
std::mutex g_handlesMutex;
std::unordered_map<HttpHandle, Object*>& g_handles = *new std::unordered_map<HttpHandle, Object*>;

HttpHandle Register(Object* o) {
  std::lock_guard<std::mutex> lock(g_handlesMutex);
  auto h = reinterpret_cast<HttpHandle>(o);
  g_handles[h] = o;
  return h;
}

template <class T>
T* Find(HttpHandle h, Kind kind) {
  std::lock_guard<std::mutex> lock(g_handlesMutex);
  auto it = g_handles.find(h);
  if (it == g_handles.end() || it->second->kind != kind) return nullptr;
  return static_cast<T*>(it->second);
}

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  }
  return true;
}

// WinHTTP proxy lists are "host:port" or "http=host:port;https=host:port";
// curl takes one proxy URL.
std::string PickProxy(const std::string& list, bool secure) {
  std::string plain, forScheme;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find_first_of("; ", start);
    if (end == std::string::npos) end = list.size();
    std::string item = list.substr(start, end - start);
    if (!item.empty()) {
      size_t eq = item.find('=');
      if (eq == std::string::npos) {
        if (plain.empty()) plain = item;
      } else {
        std::string scheme = item.substr(0, eq);
        if ((scheme == "https" && secure) || (scheme == "http" && !secure)) {
          if (forScheme.empty()) forScheme = item.substr(eq + 1);
        }
      }
    }
    start = end + 1;
  }
  std::string chosen = forScheme.empty() ? plain : forScheme;
  if (!chosen.empty() && chosen.find("://") == std::string::npos) chosen = "http://" + chosen;
  return chosen;
}

// WinHTTP bypass lists use ";" or blanks and "<local>"; curl wants commas.
std::string BypassForCurl(const std::string& list) {
  std::string out;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find_first_of("; ", start);
    if (end == std::string::npos) end = list.size();
    std::string item = list.substr(start, end - start);
    if (!item.empty() && item != "<local>") {
      if (item.rfind("*.", 0) == 0) item = item.substr(1);
      if (!out.empty()) out += ',';
      out += item;
    }
    start = end + 1;
  }
  return out;
}

// Bytes curl's URL parser would refuse or misread are sent escaped, as
// WinHTTP escapes them itself.
std::string EscapeTarget(const std::string& target) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : target) {
    if (c <= 0x20 || c >= 0x7f || c == '#' || c == '"' || c == '<' || c == '>' || c == '\\' ||
        c == '^' || c == '`' || c == '{' || c == '|' || c == '}') {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (out.empty() || out[0] != '/') out.insert(out.begin(), '/');
  return out;
}

uint32_t TlsError(Request& r) {
  long verify = 0;
  curl_easy_getinfo(r.easy, CURLINFO_SSL_VERIFYRESULT, &verify);
  switch (verify) {
    case 0:
    case 1:   // the chain was fine: curl's own host-name check refused it
    case 62:  // X509_V_ERR_HOSTNAME_MISMATCH
      return kHttpErrSecureCertCnInvalid;
    case 2:   // unable to get issuer certificate
    case 18:  // self-signed
    case 19:  // self-signed in chain
    case 20:  // unable to get local issuer
    case 21:  // unable to verify leaf signature
    case 24:  // invalid CA
      return kHttpErrSecureInvalidCa;
    case 9:   // not yet valid
    case 10:  // expired
      return kHttpErrSecureCertDateInvalid;
    case 23:  // revoked
      return kHttpErrSecureCertRevFailed;
    default:
      return kHttpErrSecureFailure;
  }
}

uint32_t MapCurlError(Request& r, CURLcode code) {
  switch (code) {
    case CURLE_OK:
      return 0;
    case CURLE_COULDNT_CONNECT:
      return kHttpErrCannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
      return kHttpErrTimeout;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return kHttpErrNameNotResolved;
    case CURLE_URL_MALFORMAT:
      return kHttpErrInvalidUrl;
    case CURLE_UNSUPPORTED_PROTOCOL:
      return kHttpErrUnrecognizedScheme;
    case CURLE_PEER_FAILED_VERIFICATION:
      return TlsError(r);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_ENGINE_INITFAILED:
      return kHttpErrSecureFailure;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
      return kHttpErrConnectionError;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
      return kHttpErrInvalidServerResponse;
    case CURLE_TOO_MANY_REDIRECTS:
      return kHttpErrRedirectFailed;
    case CURLE_OUT_OF_MEMORY:
      return kHttpErrNotEnoughMemory;
    default:
      return kHttpErrInternal;
  }
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* r = static_cast<Request*>(user);
  size_t len = size * count;
  std::string_view line(data, len);
  ++r->progress;
  if (StartsWithNoCase(line, "http/")) {
    // A new reply head begins (after 1xx or a followed redirect).
    r->contentLength.reset();
    r->sawLocation = false;
  } else if (StartsWithNoCase(line, "location:")) {
    r->sawLocation = true;
  } else if (StartsWithNoCase(line, "content-length:")) {
    std::string_view v = line.substr(15);
    uint64_t n = 0;
    bool any = false, bad = false;
    for (char c : v) {
      if (c >= '0' && c <= '9') {
        n = n * 10 + static_cast<uint64_t>(c - '0');
        any = true;
        if (n > 0xFFFFFFFFull) bad = true;
      } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
        bad = true;
      }
    }
    if (any && !bad) r->contentLength = static_cast<uint32_t>(n);
  } else if (line == "\r\n" || line == "\n") {
    long status = 0;
    curl_easy_getinfo(r->easy, CURLINFO_RESPONSE_CODE, &status);
    bool followed = status >= 300 && status < 400 && r->sawLocation && r->redirectsLeft > 0 &&
                    status != 304 && status != 300;
    if (followed) {
      --r->redirectsLeft;
    } else if (status >= 200) {
      r->headDone = true;
    }
  }
  return len;
}

size_t OnWrite(char* data, size_t size, size_t count, void* user) {
  auto* r = static_cast<Request*>(user);
  size_t len = size * count;
  if (r->Buffered() > 0 && r->Buffered() + len > kBufferCap) {
    r->paused = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  if (r->readPos > 0 && r->readPos == r->buffer.size()) {
    r->buffer.clear();
    r->readPos = 0;
  } else if (r->readPos > kBufferCap) {
    r->buffer.erase(0, r->readPos);
    r->readPos = 0;
  }
  r->buffer.append(data, len);
  r->headDone = true;
  ++r->progress;
  return len;
}

int OnProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
  auto* r = static_cast<Request*>(user);
  if (ulnow != r->lastUp) {
    r->lastUp = ulnow;
    ++r->progress;
  }
  (void)dlnow;
  return 0;
}

int OnConnected(void* user, char*, char*, int, int) {
  static_cast<Request*>(user)->connected = true;
  return CURL_PREREQFUNC_OK;
}

// Runs the transfer until `ready` holds or it ends. Once connected, a wait
// with no progress for the receive time-out ends it with 12002, as WinHTTP's
// receive time-out does; before that curl's own connect time-out applies.
template <class Pred>
void Pump(Request& r, Pred ready) {
  using Clock = std::chrono::steady_clock;
  auto lastMove = Clock::now();
  uint64_t seen = r.progress;
  while (!ready() && !r.done) {
    int running = 0;
    curl_multi_perform(r.multi, &running);
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(r.multi, &left)) {
      if (m->msg == CURLMSG_DONE) {
        r.done = true;
        r.result = m->data.result;
      }
    }
    if (ready() || r.done) break;
    auto now = Clock::now();
    if (r.progress != seen || !r.connected) {
      seen = r.progress;
      lastMove = now;
    }
    int limit = r.headDone ? r.settings.receiveMs : std::max(r.settings.receiveMs, r.settings.sendMs);
    if (limit > 0 && now - lastMove > std::chrono::milliseconds(limit)) {
      r.done = true;
      r.result = CURLE_OPERATION_TIMEDOUT;
      break;
    }
    curl_multi_poll(r.multi, nullptr, 0, 50, nullptr);
  }
}

class CurlTransport final : public HttpTransport {
 public:
  bool GetBrowserProxy(BrowserProxy& out) override {
    // A Linux user's "browser proxy" is the usual environment variables.
    out = BrowserProxy{};
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY"}) {
      const char* v = std::getenv(name);
      if (v && *v) {
        out.proxy = v;
        break;
      }
    }
    if (out.proxy) {
      for (const char* name : {"no_proxy", "NO_PROXY"}) {
        const char* v = std::getenv(name);
        if (v && *v) {
          std::string s = v;
          std::replace(s.begin(), s.end(), ',', ';');
          out.bypass = s;
          break;
        }
      }
    }
    return true;
  }

  HttpHandle OpenSession(const std::string& agent, uint32_t accessType,
                         const std::optional<std::string>& proxy,
                         const std::optional<std::string>& bypass) override {
    if (accessType != kHttpAccessNoProxy && accessType != kHttpAccessNamedProxy) {
      Fail(kHttpErrInvalidParameter);
      return 0;
    }
    if (accessType == kHttpAccessNamedProxy && (!proxy || proxy->empty())) {
      Fail(kHttpErrInvalidParameter);
      return 0;
    }
    InitCurlOnce();
    auto* s = new Session;
    s->agent = agent;
    s->accessType = accessType;
    s->proxy = proxy;
    s->bypass = bypass;
    return Register(s);
  }

  bool SetTimeouts(HttpHandle session, int resolveMs, int connectMs, int sendMs,
                   int receiveMs) override {
    auto* s = Find<Session>(session, Kind::Session);
    if (!s) return Fail(kHttpErrInvalidHandle);
    if (resolveMs < -1 || connectMs < -1 || sendMs < -1 || receiveMs < -1) {
      return Fail(kHttpErrInvalidParameter);
    }
    s->resolveMs = resolveMs;
    s->connectMs = connectMs;
    s->sendMs = sendMs;
    s->receiveMs = receiveMs;
    return true;
  }

  bool CrackUrl(const std::string& url, size_t hostChars, size_t pathChars,
                CrackedUrl& out) override {
    uint32_t err = SplitHttpUrl(url, hostChars, pathChars, out);
    return err == 0 ? true : Fail(err);
  }

  HttpHandle Connect(HttpHandle session, const std::string& host, uint16_t port) override {
    auto* s = Find<Session>(session, Kind::Session);
    if (!s) {
      Fail(kHttpErrInvalidHandle);
      return 0;
    }
    if (host.empty()) {
      Fail(kHttpErrInvalidParameter);
      return 0;
    }
    auto* c = new Connection;
    c->settings = *s;
    c->host = host;
    c->port = port;
    return Register(c);
  }

  HttpHandle OpenRequest(HttpHandle connection, const std::string& verb,
                         const std::string& target, bool secure) override {
    auto* c = Find<Connection>(connection, Kind::Connection);
    if (!c) {
      Fail(kHttpErrInvalidHandle);
      return 0;
    }
    auto* r = new Request;
    r->settings = c->settings;
    r->verb = verb.empty() ? "GET" : verb;
    r->secure = secure;
    std::string host = c->host.find(':') != std::string::npos ? "[" + c->host + "]" : c->host;
    uint16_t port = c->port ? c->port : (secure ? 443 : 80);
    r->url = std::string(secure ? "https://" : "http://") + host + ":" + std::to_string(port) +
             EscapeTarget(target);
    return Register(r);
  }

  bool AddHeader(HttpHandle request, const std::string& header) override {
    auto* r = Find<Request>(request, Kind::Request);
    if (!r) return Fail(kHttpErrInvalidHandle);
    if (r->sent) return Fail(kHttpErrIncorrectHandleState);
    std::string line = header;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.find(':') == std::string::npos || line.find_first_of("\r\n") != std::string::npos) {
      return Fail(kHttpErrInvalidParameter);
    }
    r->headers = curl_slist_append(r->headers, line.c_str());
    return true;
  }

  bool SendRequest(HttpHandle request, const void* body, uint32_t length) override {
    auto* r = Find<Request>(request, Kind::Request);
    if (!r) return Fail(kHttpErrInvalidHandle);
    if (r->sent) return Fail(kHttpErrIncorrectHandleState);
    r->sent = true;
    r->easy = curl_easy_init();
    r->multi = curl_multi_init();
    if (!r->easy || !r->multi) return Fail(kHttpErrNotEnoughMemory);
    CURL* e = r->easy;
    curl_easy_setopt(e, CURLOPT_URL, r->url.c_str());
    curl_easy_setopt(e, CURLOPT_USERAGENT, r->settings.agent.c_str());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, r->errorText);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // WinHTTP follows redirects by itself, but never from https to http.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, r->redirectsLeft);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, r->secure ? "https" : "http,https");
    if (r->settings.accessType == kHttpAccessNamedProxy && r->settings.proxy) {
      std::string proxy = PickProxy(*r->settings.proxy, r->secure);
      curl_easy_setopt(e, CURLOPT_PROXY, proxy.c_str());
      if (r->settings.bypass) {
        std::string np = BypassForCurl(*r->settings.bypass);
        curl_easy_setopt(e, CURLOPT_NOPROXY, np.c_str());
      }
    } else {
      curl_easy_setopt(e, CURLOPT_PROXY, "");  // and ignore the environment
    }
    long connectMs = 0;
    if (r->settings.resolveMs > 0) connectMs += r->settings.resolveMs;
    if (r->settings.connectMs > 0) connectMs += r->settings.connectMs;
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    {
      std::lock_guard<std::mutex> lock(g_caMutex);
      if (!g_caBundle.empty()) {
        curl_easy_setopt(e, CURLOPT_CAINFO, g_caBundle.c_str());
        curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
      }
    }
    // WinHTTP sends no "Expect: 100-continue"; a small form body goes at once.
    r->headers = curl_slist_append(r->headers, "Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, r->headers);
    if (r->verb == "POST") {
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, static_cast<long>(length));
      curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, length ? static_cast<const char*>(body) : "");
    } else if (r->verb == "GET") {
      curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else {
      curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r->verb.c_str());
      if (length) {
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, static_cast<long>(length));
        curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, static_cast<const char*>(body));
      }
    }
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, r);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnWrite);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, r);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, r);
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, OnConnected);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, r);
    if (curl_multi_add_handle(r->multi, e) != CURLM_OK) return Fail(kHttpErrInternal);
    return true;
  }

  bool ReceiveResponse(HttpHandle request) override {
    auto* r = Find<Request>(request, Kind::Request);
    if (!r) return Fail(kHttpErrInvalidHandle);
    if (!r->sent || !r->easy) return Fail(kHttpErrIncorrectHandleState);
    Pump(*r, [r] { return r->headDone; });
    if (r->headDone) return true;
    if (r->result != CURLE_OK) return Fail(MapCurlError(*r, r->result));
    return Fail(kHttpErrInvalidServerResponse);
  }

  bool QueryStatusCode(HttpHandle request, uint32_t& status) override {
    auto* r = Find<Request>(request, Kind::Request);
    if (!r) return Fail(kHttpErrInvalidHandle);
    if (!r->headDone) return Fail(kHttpErrIncorrectHandleState);
    long code = 0;
    curl_easy_getinfo(r->easy, CURLINFO_RESPONSE_CODE, &code);
    status = static_cast<uint32_t>(code);
    return true;
  }

  bool QueryContentLength(HttpHandle request, uint32_t& length) override {
    auto* r = Find<Request>(request, Kind::Request);
    if (!r) return Fail(kHttpErrInvalidHandle);
    if (!r->headDone) return Fail(kHttpErrIncorrectHandleState);
    if (!r->contentLength) return Fail(kHttpErrHeaderNotFound);
    length = *r->contentLength;
    return true;
  }

  bool QueryDataAvailable(HttpHandle request, uint32_t& available) override {
    auto* r = Find<Request>(request, Kind::Request);
    if (!r) return Fail(kHttpErrInvalidHandle);
    if (!r->headDone) return Fail(kHttpErrIncorrectHandleState);
    if (r->Buffered() == 0 && !r->done) {
      if (r->paused) {
        r->paused = false;
        curl_easy_pause(r->easy, CURLPAUSE_CONT);
      }
      Pump(*r, [r] { return r->Buffered() > 0 || r->paused; });
    }
    if (r->Buffered() > 0) {
      available = static_cast<uint32_t>(std::min<size_t>(r->Buffered(), 0xFFFFFFFFu));
      return true;
    }
    if (r->done && r->result != CURLE_OK) return Fail(MapCurlError(*r, r->result));
    available = 0;
    return true;
  }

  bool ReadData(HttpHandle request, void* buffer, uint32_t toRead, uint32_t& read) override {
    auto* r = Find<Request>(request, Kind::Request);
    if (!r) return Fail(kHttpErrInvalidHandle);
    if (!r->headDone) return Fail(kHttpErrIncorrectHandleState);
    if (toRead && !buffer) return Fail(kHttpErrInvalidParameter);
    if (r->Buffered() == 0 && toRead) {
      uint32_t ignored = 0;
      if (!QueryDataAvailable(request, ignored)) return false;
    }
    size_t n = std::min<size_t>(toRead, r->Buffered());
    if (n) std::memcpy(buffer, r->buffer.data() + r->readPos, n);
    r->readPos += n;
    read = static_cast<uint32_t>(n);
    return true;
  }

  bool CloseHandle(HttpHandle handle) override {
    Object* o = nullptr;
    {
      std::lock_guard<std::mutex> lock(g_handlesMutex);
      auto it = g_handles.find(handle);
      if (it == g_handles.end()) return Fail(kHttpErrInvalidHandle);
      o = it->second;
      g_handles.erase(it);
    }
    delete o;
    return true;
  }

  uint32_t LastError() override { return t_lastError; }
};

}  // namespace

HttpTransport& SystemHttpTransport() {
  static CurlTransport& transport = *new CurlTransport;
  return transport;
}

bool UseCaBundleFile(const std::string& pemFile) {
  std::lock_guard<std::mutex> lock(g_caMutex);
  g_caBundle = pemFile;
  return true;
}

}  // namespace platform
