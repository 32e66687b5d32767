// libcurl behind the WinHTTP-shaped transport: the calls on handle numbers.
// The transfer itself is in http_curl_transfer_linux.cpp.
#include <algorithm>
#include <cstring>

#include "platform/http_curl_linux.h"
#include "platform/http_transport.h"
#include "platform/http_url_split.h"
#include "platform/proxy.h"

namespace platform {
namespace {

using curl::Connection;
using curl::Fail;
using curl::Find;
using curl::Kind;
using curl::Request;
using curl::Session;

// Each handle number maps to a heap object in curl's handle table; every call looks it up by kind
// and fails with 6 when the number is unknown or of another kind.
class CurlTransport final : public HttpTransport {
 public:
  bool GetBrowserProxy(BrowserProxy& out) override {
    // The one probe of the user's proxy settings, the same the start-up
    // log reports, so that what is logged is what requests use.
    out = BrowserProxy{};
    // A failed probe gives 12004; empty lists stay absent rather than becoming empty strings.
    std::optional<ProxyConfig> cfg = ProbeUserProxy();
    if (!cfg) return Fail(kHttpErrInternal);
    if (!cfg->proxy.empty()) out.proxy = cfg->proxy;
    if (!cfg->bypass.empty()) out.bypass = cfg->bypass;
    return true;
  }

  HttpHandle OpenSession(const std::string& agent, uint32_t accessType,
                         const std::optional<std::string>& proxy,
                         const std::optional<std::string>& bypass) override {
    // Only the no-proxy and named-proxy access types are accepted, and a named proxy needs a
    // non-empty list.
    if (accessType != kHttpAccessNoProxy && accessType != kHttpAccessNamedProxy) {
      Fail(kHttpErrInvalidParameter);
      return 0;
    }
    if (accessType == kHttpAccessNamedProxy && (!proxy || proxy->empty())) {
      Fail(kHttpErrInvalidParameter);
      return 0;
    }
    curl::InitCurlOnce();
    auto* s = new Session;
    s->agent = agent;
    s->accessType = accessType;
    s->proxy = proxy;
    s->bypass = bypass;
    return curl::Register(s);
  }

  bool SetTimeouts(HttpHandle session, int resolveMs, int connectMs, int sendMs,
                   int receiveMs) override {
    auto* s = Find<Session>(session, Kind::Session);
    if (!s) return Fail(kHttpErrInvalidHandle);
    // -1 is accepted for each time-out; Pump and StartTransfer treat values of 0 or less as no
    // limit.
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
    // The session's settings are copied, so a later SetTimeouts on the session does not reach this
    // connection, and closing the session first leaves it usable.
    c->settings = *s;
    c->host = host;
    c->port = port;
    return curl::Register(c);
  }

  HttpHandle OpenRequest(HttpHandle connection, const std::string& verb,
                         const std::string& target, bool secure) override {
    auto* c = Find<Connection>(connection, Kind::Connection);
    if (!c) {
      Fail(kHttpErrInvalidHandle);
      return 0;
    }
    auto* r = new Request;
    // Copied again, so the request keeps the settings as they were when Connect ran.
    r->settings = c->settings;
    r->verb = verb.empty() ? "GET" : verb;
    r->secure = secure;
    r->url = curl::RequestUrl(secure, c->host, c->port, target);
    return curl::Register(r);
  }

  bool AddHeader(HttpHandle request, const std::string& header) override {
    auto* r = Find<Request>(request, Kind::Request);
    if (!r) return Fail(kHttpErrInvalidHandle);
    // Headers can only be added before SendRequest, because StartTransfer hands the list to curl.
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
    // Marked sent even if StartTransfer then fails, so a second SendRequest on this handle fails
    // with 12019.
    r->sent = true;
    return curl::StartTransfer(*r, body, length);
  }

  bool ReceiveResponse(HttpHandle request) override {
    auto* r = Find<Request>(request, Kind::Request);
    if (!r) return Fail(kHttpErrInvalidHandle);
    if (!r->sent || !r->easy) return Fail(kHttpErrIncorrectHandleState);
    // Runs the transfer until OnHeader or OnWrite marks the head done, or until the transfer ends.
    curl::Pump(*r, [r] { return r->headDone; });
    if (r->headDone) return true;
    if (r->result != CURLE_OK) return Fail(curl::MapCurlError(*r, r->result));
    // The transfer ended without a curl error but also without a final head.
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
    // Runs only when nothing is buffered. A paused transfer is resumed first, because OnWrite
    // paused it for lack of room the reader has since freed. The pump then runs until data
    // arrives, curl pauses again, or the transfer ends.
    if (r->Buffered() == 0 && !r->done) {
      if (r->paused) {
        r->paused = false;
        curl_easy_pause(r->easy, CURLPAUSE_CONT);
      }
      curl::Pump(*r, [r] { return r->Buffered() > 0 || r->paused; });
    }
    if (r->Buffered() > 0) {
      // The count is clamped to 32 bits.
      available = static_cast<uint32_t>(std::min<size_t>(r->Buffered(), 0xFFFFFFFFu));
      return true;
    }
    // When the transfer has ended with nothing buffered, a curl failure is reported; a clean end
    // reports 0, which marks the end of the body.
    if (r->done && r->result != CURLE_OK) return Fail(curl::MapCurlError(*r, r->result));
    available = 0;
    return true;
  }

  bool ReadData(HttpHandle request, void* buffer, uint32_t toRead, uint32_t& read) override {
    auto* r = Find<Request>(request, Kind::Request);
    if (!r) return Fail(kHttpErrInvalidHandle);
    if (!r->headDone) return Fail(kHttpErrIncorrectHandleState);
    if (toRead && !buffer) return Fail(kHttpErrInvalidParameter);
    // An empty buffer is refilled through QueryDataAvailable, so a read may block; a zero-byte
    // read never does.
    if (r->Buffered() == 0 && toRead) {
      uint32_t ignored = 0;
      if (!QueryDataAvailable(request, ignored)) return false;
    }
    size_t n = std::min<size_t>(toRead, r->Buffered());
    if (n) std::memcpy(buffer, r->buffer.data() + r->readPos, n);
    // readPos only moves forward; OnWrite later drops the consumed front.
    r->readPos += n;
    read = static_cast<uint32_t>(n);
    return true;
  }

  bool CloseHandle(HttpHandle handle) override {
    curl::Object* o = curl::Unregister(handle);
    if (!o) return Fail(kHttpErrInvalidHandle);
    // Deleting a Request runs ~Request, which frees its curl handles and header list.
    delete o;
    return true;
  }

  uint32_t LastError() override { return curl::LastError(); }
};

}  // namespace

HttpTransport& SystemHttpTransport() {
  // Created once and never destroyed, so it stays usable during static destruction.
  static CurlTransport& transport = *new CurlTransport;
  return transport;
}

bool UseCaBundleFile(const std::string& pemFile) {
  // Always succeeds; the path is read only when a later transfer starts, and an empty path means
  // the system store.
  curl::SetCaBundle(pemFile);
  return true;
}

}  // namespace platform
