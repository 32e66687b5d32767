#pragma once
// The two HTTP operations of the program: a form POST that returns the reply
// text and a GET that stores the reply in a file. Both fold every failure
// into one integer:
//   0            the exchange completed
//   -1           a handle was missing, or the target file could not be made
//   -2           an unexpected failure other than an HTTP error
//   1001..1011   the HTTP error with that code (http_error.h)
//   other > 0    (download) the HTTP status of a reply that was not 200
//
// Threads: any thread, each with its own SessionSlot.
#include <memory>
#include <string>
#include <string_view>

#include "http/winhttp.h"

// The caller's session: empty before the first call, which creates it; the
// caller drops it when done.
using SessionSlot = std::unique_ptr<WinHttpSession>;

inline constexpr const char kPostAgent[] = "VolanClient";
inline constexpr const char kDownloadAgent[] =
    "Mozilla/5.0 (Windows NT 5.1) AppleWebKit/535.1 (KHTML, like Gecko) "
    "Chrome/14.0.835.202 Safari/535.1";

// Seconds since 1970-01-01 UTC in decimal.
std::string TimeStampText();

// POSTs `body` (form content type) to url + "?" + time stamp. `reply` is set
// only on status 200 with a readable body; otherwise it keeps its value.
int HttpPost(std::string& reply, SessionSlot& slot, const std::string& url,
             std::string_view body);

// GETs url + ("&" or "?") + time stamp into `targetPath` (UTF-8). A reply
// other than 200 creates no file.
int HttpDownload(SessionSlot& slot, const std::string& url, const std::string& targetPath);

// At most two HttpDownload attempts, each with a fresh session.
bool HttpDownloadRetry(std::string url, std::string targetPath);

// A GET whose body goes straight to a file, chunk by chunk.
class FileDownloadRequest : public WinHttpRequest {
 public:
  // Bytes asked of the transport per read, so memory stays at one chunk.
  static constexpr uint32_t kMaxChunk = 1u << 20;

  FileDownloadRequest(platform::HttpHandle connectionHandle, std::string verbText,
                      const UrlParts& parts, std::string target);

  // true when the body was written and the file closed; false when the file
  // could not be created or written. Raises 1011 when reading fails or the
  // body ends before its announced length. A partial file stays on disk.
  bool DownloadTo();

  std::string targetPath;
};
