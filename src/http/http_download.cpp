/*
 * Downloads a URL to a file over a caller-owned session and folds every failure into the integer
 * codes of http_ops.h. HttpDownloadRetry wraps it and uses a fresh session for each attempt.
 */
#include "http/http_ops.h"

int HttpDownload(SessionSlot& slot, const std::string& url, const std::string& targetPath) {
  try {
    // A session already in the slot is reused with its proxy and timeout settings.
    if (!slot) {
      auto session = std::make_unique<WinHttpSession>(kDownloadAgent);
      session->DetectProxy();
      session->Open();
      session->SetTimeouts();
      slot = std::move(session);
    }
    if (slot->handle == 0) return -1;
    // The stamp joins any existing query: "a?x=1" becomes "a?x=1&<seconds>", and "a" becomes
    // "a?<seconds>".
    std::string full = url + (url.find('?') != std::string::npos ? "&" : "?") + TimeStampText();
    UrlParts parts;
    parts.Crack(full);
    WinHttpConnection connection(slot->handle, parts);
    if (!connection.Open() || connection.handle == 0) return -1;
    FileDownloadRequest request(connection.handle, "GET", parts, targetPath);
    if (!request.Open() || !request.Send()) return -1;
    // A status line that could not be read is a reply head that was not
    // received, not a success without a file.
    if (request.statusCode == 0) return HTTP_SENDREQUEST_ERROR;
    // A 404 reply returns 404, and no file is opened because the file is created only in
    // DownloadTo.
    if (request.statusCode != 200) return static_cast<int>(request.statusCode);
    return request.DownloadTo() ? 0 : -1;
  } catch (const CHttpException& e) {
    return e.code;
  } catch (...) {
    return -2;
  }
}

bool HttpDownloadRetry(std::string url, std::string targetPath) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    SessionSlot slot;
    int result = HttpDownload(slot, url, targetPath);
    slot.reset();
    if (result == 0) return true;
  }
  return false;
}
