/*
 * Opens a transport connection for a parsed URL's host and port on a session handle; a zero handle
 * raises HTTP_CONNECT_ERROR.
 */
#include "http/winhttp.h"

WinHttpConnection::WinHttpConnection(platform::HttpHandle sessionHandle, const UrlParts& parts)
    : session(sessionHandle), host(parts.host), port(parts.port) {}

bool WinHttpConnection::Open() {
  handle = transport_.Connect(session, host, port);
  if (handle == 0) RaiseHttpError(HTTP_CONNECT_ERROR, transport_.LastError(), "winhttp connect失败");
  return true;
}
