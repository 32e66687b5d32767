/*
 * Runs one HTTP request on a connection handle. Open creates the request handle from the verb and
 * the URL's target. SetFormBody attaches a form-encoded body and its header. Send transmits the
 * request and records the status and length, and ReadText drains the reply into UTF-8 text. Each
 * call uses the handle or the fields that the one before it set, so they must run in that order.
 * Every transport failure goes to RaiseHttpError with the transport's last error code.
 */
#include <cstring>
#include <vector>

#include "http/winhttp.h"
#include "platform/text.h"

WinHttpRequest::WinHttpRequest(platform::HttpHandle connectionHandle, std::string verbText,
                               const UrlParts& parts)
    : connection(connectionHandle), verb(std::move(verbText)), path(parts.Target()),
      secure(parts.secure) {}

bool WinHttpRequest::Open() {
  handle = transport_.OpenRequest(connection, verb, path, secure);
  if (handle == 0) {
    RaiseHttpError(HTTP_OPENREQUEST_ERROR, transport_.LastError(), "创建http请求句柄失败");
  }
  return true;
}

bool WinHttpRequest::SetFormBody(const char* data, uint32_t length) {
  body = data;
  bodyLength = length;
  header = "Content-Type: application/x-www-form-urlencoded";
  if (!transport_.AddHeader(handle, header)) {
    RaiseHttpError(HTTP_ADDHEADER_ERROR, transport_.LastError(), "添加http请求头失败");
  }
  return true;
}

bool WinHttpRequest::Send() {
  // When no body was set, a length of 0 is sent, whatever bodyLength holds.
  if (!transport_.SendRequest(handle, body, body ? bodyLength : 0) ||
      !transport_.ReceiveResponse(handle)) {
    RaiseHttpError(HTTP_SENDREQUEST_ERROR, transport_.LastError(), "发送http请求失败");
  }
  uint32_t v = 0;
  // A status or length that the transport cannot report is stored as 0. A contentLength of 0 later
  // turns off ReadText's check for a short body.
  statusCode = transport_.QueryStatusCode(handle, v) ? v : 0;
  v = 0;
  contentLength = transport_.QueryContentLength(handle, v) ? v : 0;
  return true;
}

bool WinHttpRequest::ReadText() {
  std::string bytes;
  bytes.reserve(10240);
  std::vector<char> chunk;
  for (;;) {
    uint32_t ready = 0;
    if (!transport_.QueryDataAvailable(handle, ready)) {
      RaiseHttpError(HTTP_READDATA_ERROR, transport_.LastError());
    }
    if (ready == 0) break;
    // An oversized reply is refused before it is held, not after.
    if (ready > kMaxTextBytes - bytes.size()) RaiseHttpError(HTTP_READDATA_ERROR, 0);
    chunk.assign(ready, '\0');
    uint32_t got = 0;
    if (!transport_.ReadData(handle, chunk.data(), ready, got)) {
      RaiseHttpError(HTTP_READDATA_ERROR, transport_.LastError());
    }
    // A read that succeeds with zero bytes would otherwise loop forever, so it counts as an error.
    if (got == 0) RaiseHttpError(HTTP_READDATA_ERROR, 0);
    bytes.append(chunk.data(), got);
  }
  // A body cut short of its announced length is an error, not a reply.
  if (contentLength != 0 && bytes.size() < contentLength) RaiseHttpError(HTTP_READDATA_ERROR, 0);
  size_t zero = bytes.find('\0');
  // The text ends at the first NUL byte. For example, the bytes "ab\0cd" become "ab".
  if (zero != std::string::npos) bytes.resize(zero);
  // Decoding through UTF-16 turns broken sequences into U+FFFD, as the
  // Windows conversion does.
  responseText = platform::Utf16ToUtf8(platform::Utf8ToUtf16(bytes));
  return true;
}
