/*
 * Parses an http or https URL into host, port, path and the query or fragment remainder, checking
 * scheme, host characters and port digits before anything is stored. The output fields are written
 * only after every check passes, so an error return leaves them unfilled.
 */
#include "platform/http_url_split.h"

#include <cctype>

#include "platform/text.h"

namespace platform {

uint32_t SplitHttpUrl(const std::string& url, size_t hostChars, size_t pathChars,
                      CrackedUrl& out) {
  // Resetting first clears any earlier result; on an error return only `secure` may already have
  // been set.
  out = CrackedUrl{};
  size_t colon = url.find("://");
  if (colon == std::string::npos || colon == 0) return kHttpErrUnrecognizedScheme;
  std::string scheme;
  for (size_t i = 0; i < colon; ++i) {
    scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(url[i])));
  }
  if (scheme == "https") {
    out.secure = true;
  } else if (scheme != "http") {
    return kHttpErrUnrecognizedScheme;
  }
  size_t authStart = colon + 3;
  size_t authEnd = url.find_first_of("/?#", authStart);
  if (authEnd == std::string::npos) authEnd = url.size();
  std::string authority = url.substr(authStart, authEnd - authStart);
  // rfind takes the last '@', so "user@x@host" yields the host "host".
  size_t at = authority.rfind('@');
  if (at != std::string::npos) authority = authority.substr(at + 1);

  std::string host, portText;
  bool hasPort = false;
  // A bracketed host keeps its colons; after ']' only a ':' and a port may follow.
  if (!authority.empty() && authority[0] == '[') {
    size_t close = authority.find(']');
    if (close == std::string::npos) return kHttpErrInvalidUrl;
    host = authority.substr(1, close - 1);
    std::string rest = authority.substr(close + 1);
    if (!rest.empty()) {
      if (rest[0] != ':') return kHttpErrInvalidUrl;
      hasPort = true;
      portText = rest.substr(1);
    }
  } else {
    size_t pc = authority.find(':');
    host = authority.substr(0, pc);
    if (pc != std::string::npos) {
      hasPort = true;
      portText = authority.substr(pc + 1);
    }
  }
  if (host.empty()) return kHttpErrInvalidUrl;
  for (unsigned char c : host) {
    if (c <= 0x20 || c == 0x7f) return kHttpErrInvalidUrl;
  }
  uint32_t port = out.secure ? 443 : 80;
  if (hasPort && !portText.empty()) {
    // At most five digits keeps the sum below 100000, and 99999 still fails the range check.
    if (portText.size() > 5) return kHttpErrInvalidUrl;
    port = 0;
    for (char c : portText) {
      if (c < '0' || c > '9') return kHttpErrInvalidUrl;
      port = port * 10 + static_cast<uint32_t>(c - '0');
    }
    if (port == 0 || port > 65535) return kHttpErrInvalidUrl;
  }
  std::string rest = url.substr(authEnd);
  // The path stops at the first '?' or '#', and `extra` keeps that delimiter: "/a?b#c" gives "/a"
  // and "?b#c".
  size_t q = rest.find_first_of("?#");
  std::string path = rest.substr(0, q);
  std::string extra = q == std::string::npos ? std::string() : rest.substr(q);
  // Buffers count UTF-16 characters, as the Windows call does.
  if (Utf8ToUtf16(host).size() + 1 > hostChars || Utf8ToUtf16(path).size() + 1 > pathChars) {
    return kHttpErrInsufficientBuffer;
  }
  out.host = host;
  out.port = static_cast<uint16_t>(port);
  out.path = path;
  out.extra = extra;
  return 0;
}

}  // namespace platform
