// One request's transfer on curl: the URL, the options, the callbacks that
// fill the bounded buffer, and the pump that drives it.
#include <algorithm>
#include <chrono>
#include <string_view>

#include "platform/http_curl_linux.h"
#include "platform/http_proxy_list.h"

namespace platform::curl {
namespace {

// Lowers only s, so prefix must already be lower case; for example "Content-Length: 5" matches
// "content-length:".
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  }
  return true;
}

// Bytes curl's URL parser would refuse or misread are sent escaped, as
// WinHTTP escapes them itself.
std::string EscapeTarget(const std::string& target) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : target) {
    // Control bytes, space, DEL, non-ASCII bytes and the listed punctuation become %XX; for
    // example a space (0x20) becomes "%20" and byte 0xC3 becomes "%C3".
    if (c <= 0x20 || c >= 0x7f || c == '#' || c == '"' || c == '<' || c == '>' || c == '\\' ||
        c == '^' || c == '`' || c == '{' || c == '|' || c == '}') {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  // The result always starts with '/': an empty target becomes "/", and "a?b" becomes "/a?b".
  if (out.empty() || out[0] != '/') out.insert(out.begin(), '/');
  return out;
}


// Used only for a failed peer verification: it maps the X509 verify result curl reports onto
// WinHTTP's certificate errors, and any number not listed falls back to the generic secure
// failure.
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

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* r = static_cast<Request*>(user);
  size_t len = size * count;
  std::string_view line(data, len);
  // Every header line counts as progress, which resets Pump's stall timer.
  ++r->progress;
  if (StartsWithNoCase(line, "http/")) {
    // A new reply head begins (after 1xx or a followed redirect).
    r->contentLength.reset();
    r->sawLocation = false;
  } else if (StartsWithNoCase(line, "location:")) {
    r->sawLocation = true;
  } else if (StartsWithNoCase(line, "content-length:")) {
    // 15 is the length of "content-length:", so v is the value with its blanks and line end.
    std::string_view v = line.substr(15);
    uint64_t n = 0;
    bool any = false, bad = false;
    for (char c : v) {
      if (c >= '0' && c <= '9') {
        n = n * 10 + static_cast<uint64_t>(c - '0');
        any = true;
        // A value above 32 bits, or any stray character, leaves contentLength unset, so
        // QueryContentLength reports the header as missing; blanks are skipped, so "12 34" is read
        // as 1234.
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
  // Curl is paused only when something is already buffered and the new delivery would pass
  // kBufferCap. An empty buffer always takes the whole delivery, so a chunk larger than the cap
  // still gets through. Example: 200 KiB buffered plus a 64 KiB chunk is 264 KiB, more than 256
  // KiB, so curl is paused.
  if (r->Buffered() > 0 && r->Buffered() + len > kBufferCap) {
    r->paused = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  // Reclaims space: a fully read buffer is emptied, and once more than kBufferCap bytes have been
  // read the consumed front is dropped, so the string does not keep growing.
  if (r->readPos > 0 && r->readPos == r->buffer.size()) {
    r->buffer.clear();
    r->readPos = 0;
  } else if (r->readPos > kBufferCap) {
    r->buffer.erase(0, r->readPos);
    r->readPos = 0;
  }
  r->buffer.append(data, len);
  // Body data marks the head done even if OnHeader has not.
  r->headDone = true;
  ++r->progress;
  return len;
}

// Only upload movement counts here, because download bytes already count in OnWrite; an upload
// that stops moving lets Pump's stall time-out fire.
int OnProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
  auto* r = static_cast<Request*>(user);
  if (ulnow != r->lastUp) {
    r->lastUp = ulnow;
    ++r->progress;
  }
  (void)dlnow;
  return 0;
}

// Curl calls this once the connection is made and before the request goes out. Until then Pump
// does not run its own stall timer, so curl's connect time-out governs that phase.
int OnConnected(void* user, char*, char*, int, int) {
  static_cast<Request*>(user)->connected = true;
  return CURL_PREREQFUNC_OK;
}

}  // namespace

std::string RequestUrl(bool secure, const std::string& host, uint16_t port,
                       const std::string& target) {
  std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  if (!port) port = secure ? 443 : 80;
  return std::string(secure ? "https://" : "http://") + h + ":" + std::to_string(port) +
         EscapeTarget(target);
}

// Any curl code not listed becomes the internal error 12004.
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

void Pump(Request& r, const std::function<bool()>& ready) {
  using Clock = std::chrono::steady_clock;
  auto lastMove = Clock::now();
  uint64_t seen = r.progress;
  // Each round lets curl do what it can, then collects the finish message, and stops as soon as
  // the caller's condition holds.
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
    // Before the connection is made, the stall clock keeps resetting, so only curl's connect
    // time-out applies. After that, any callback that bumps progress resets it.
    if (r.progress != seen || !r.connected) {
      seen = r.progress;
      lastMove = now;
    }
    // While the head is still awaited, the larger of the send and receive time-outs applies; after
    // that only the receive time-out does. For example, send 30000 and receive 60000 give 60000
    // ms. A limit of 0 or -1 turns the check off.
    int limit = r.headDone ? r.settings.receiveMs : std::max(r.settings.receiveMs, r.settings.sendMs);
    if (limit > 0 && now - lastMove > std::chrono::milliseconds(limit)) {
      r.done = true;
      r.result = CURLE_OPERATION_TIMEDOUT;
      break;
    }
    // Waits up to 50 ms for socket activity, so the time-out is checked again at least that often.
    curl_multi_poll(r.multi, nullptr, 0, 50, nullptr);
  }
}

bool StartTransfer(Request& req, const void* body, uint32_t length) {
  Request* r = &req;
  InitCurlOnce();
  r->easy = curl_easy_init();
  r->multi = curl_multi_init();
  // Any handle already created stays in r and is released by ~Request when the handle is closed.
  if (!r->easy || !r->multi) return Fail(kHttpErrNotEnoughMemory);
  CURL* e = r->easy;
  curl_easy_setopt(e, CURLOPT_URL, r->url.c_str());
  curl_easy_setopt(e, CURLOPT_USERAGENT, r->settings.agent.c_str());
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, r->errorText);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // WinHTTP follows redirects by itself, but never from https to http.
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  // The same budget that OnHeader counts down to tell followed redirects from final heads.
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, r->redirectsLeft);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // A request that started on https may only be redirected to https.
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, r->secure ? "https" : "http,https");
  // Only the session's list counts, never curl's own reading of the
  // environment: the list is what the start-up probe reported.
  std::string proxy;
  if (r->settings.accessType == kHttpAccessNamedProxy && r->settings.proxy) {
    proxy = ProxyForRequest(*r->settings.proxy, r->secure);
  }
  // An empty string here turns proxying off for this handle, so a session without a named proxy
  // connects directly.
  curl_easy_setopt(e, CURLOPT_PROXY, proxy.c_str());
  std::string noProxy = r->settings.bypass ? BypassToNoProxy(*r->settings.bypass) : "";
  curl_easy_setopt(e, CURLOPT_NOPROXY, noProxy.c_str());
  long connectMs = 0;
  // The resolve and connect budgets add up to curl's single connect time-out; parts of 0 or -1 add
  // nothing, and a total of 0 leaves curl's default.
  if (r->settings.resolveMs > 0) connectMs += r->settings.resolveMs;
  if (r->settings.connectMs > 0) connectMs += r->settings.connectMs;
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
  const std::string ca = CaBundle();
  if (!ca.empty()) {
    curl_easy_setopt(e, CURLOPT_CAINFO, ca.c_str());
    // Clearing CAPATH keeps the system certificate directory out, so only the bundle file is
    // trusted.
    curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
  }
  // The request WinHTTP sends by default: HTTP/1.1 (no HTTP/2 offered over
  // TLS either), no Accept header, no "Expect: 100-continue" (a small form
  // body goes at once).
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  // A header with nothing after the colon removes curl's own header of that name.
  r->headers = curl_slist_append(r->headers, "Accept:");
  r->headers = curl_slist_append(r->headers, "Expect:");
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, r->headers);
  if (r->verb == "POST") {
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, static_cast<long>(length));
    // The size is set before COPYPOSTFIELDS, so curl copies exactly length bytes, zeros included,
    // and the caller's buffer need not outlive SendRequest; an empty POST still sends a
    // zero-length body.
    curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, length ? static_cast<const char*>(body) : "");
  } else if (r->verb == "GET") {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else {
    // Other verbs carry a body only when one is given.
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
  // Every callback gets r as its user pointer, so the Request must stay at this address for the
  // whole transfer; it lives on the heap until CloseHandle deletes it.
  curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, OnConnected);
  curl_easy_setopt(e, CURLOPT_PREREQDATA, r);
  // The handle goes on the request's own multi handle; nothing moves until Pump runs.
  if (curl_multi_add_handle(r->multi, e) != CURLM_OK) return Fail(kHttpErrInternal);
  return true;
}

}  // namespace platform::curl
