/*
 * Splits a URL into host, path, query, port and scheme through the active transport, and rebuilds
 * the request target from those parts.
 */
#include "http/transport_choice.h"
#include "http/winhttp.h"

void UrlParts::Crack(const std::string& url) {
  std::string full = url;
  if (full.find("https://") == std::string::npos && full.find("http://") == std::string::npos) {
    full = "http://" + full;
  }
  platform::HttpTransport& t = ActiveHttpTransport();
  platform::CrackedUrl cracked;
  if (!t.CrackUrl(full, kHostChars, kPathChars, cracked)) {
    // The OS error is read before the reset, and a failed crack leaves the parts empty.
    uint32_t err = t.LastError();
    *this = UrlParts{};
    RaiseHttpError(HTTP_CRACKURL_ERROR, err);
  }
  host = cracked.host;
  path = cracked.path;
  extra = cracked.extra;
  port = cracked.port;
  secure = cracked.secure;
}

std::string UrlParts::Target() const {
  // An empty path is sent as "/", so path "" with extra "?1" gives "/?1".
  std::string target = path.empty() ? std::string("/") : path;
  return target + extra;
}
