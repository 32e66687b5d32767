/*
 * Streams a GET reply body into a file. DownloadTo alternates QueryDataAvailable and ReadData on
 * the request handle and writes each chunk. It stops when the announced length is reached or when
 * the transport reports no more data.
 */
#include <algorithm>
#include <fstream>
#include <vector>

#include "http/http_ops.h"
#include "platform/fs.h"

FileDownloadRequest::FileDownloadRequest(platform::HttpHandle connectionHandle,
                                         std::string verbText, const UrlParts& parts,
                                         std::string target)
    : WinHttpRequest(connectionHandle, std::move(verbText), parts),
      targetPath(std::move(target)) {}

bool FileDownloadRequest::DownloadTo() {
  std::ofstream file(platform::U8Path(targetPath),
                     std::ios::binary | std::ios::out | std::ios::trunc);
  if (!file) return false;
  uint64_t written = 0;
  std::vector<char> chunk;
  for (;;) {
    // When no length is announced (0), the loop ends only when the transport reports zero bytes
    // ready.
    if (contentLength != 0 && written >= contentLength) break;
    uint32_t ready = 0;
    if (!transport_.QueryDataAvailable(handle, ready)) {
      RaiseHttpError(HTTP_READDATA_ERROR, transport_.LastError());
    }
    if (ready == 0) break;
    uint32_t want = std::min(ready, kMaxChunk);
    chunk.assign(want + 1, '\0');
    uint32_t got = 0;
    if (!transport_.ReadData(handle, chunk.data(), want, got)) {
      RaiseHttpError(HTTP_READDATA_ERROR, transport_.LastError());
    }
    if (got == 0) RaiseHttpError(HTTP_READDATA_ERROR, 0);
    // Never past the announced length, whatever the server sends.
    uint64_t keep = got;
    // Example: with a length of 100, 90 bytes written and 20 read, only 10 are kept, and the loop
    // then ends because written >= 100.
    if (contentLength != 0) keep = std::min<uint64_t>(keep, contentLength - written);
    file.write(chunk.data(), static_cast<std::streamsize>(keep));
    // A failed write (disk full) is not a download.
    if (!file) return false;
    written += keep;
  }
  // Ending short of the announced length is a broken transfer, not a file.
  if (contentLength != 0 && written < contentLength) RaiseHttpError(HTTP_READDATA_ERROR, 0);
  file.close();
  // close flushes the stream, so a failed final flush shows up in fail().
  return !file.fail();
}
