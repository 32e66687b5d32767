#pragma once
// One HTTP transfer at a time, whole body in memory, over the platform's
// HTTP transport. The transfer runs on a worker thread of its own; its
// progress and its end come back as tasks posted to the window's thread,
// where the events are raised and the file is written.
//
// A finished body is checked against the expected SHA-256 (when given),
// written beside the target under a temporary name and renamed over the
// target only when complete, so the target is either the old file or the
// whole new one.
//
// Threads: every member is called on the window's thread. The worker touches
// only its own Transfer record (shared, so it outlives whichever side ends
// last) and the transport. The destructor waits for the worker, so the
// Downloader must outlive nothing but its owner; tasks it posted refer to it
// and the poster drops them when the window ends.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "platform/http_transport.h"

class TaskPoster;

class DownloadEvents {
 public:
  virtual ~DownloadEvents() = default;
  virtual void DownloadProgress(uint64_t curBytes, uint64_t maxBytes, const std::string& saveFile) = 0;
  virtual void DownloadComplete(uint64_t maxBytes, const std::string& saveFile) = 0;
  virtual void DownloadError(const std::string& saveFile) = 0;
};

// Why a transfer could not be started.
struct StartFailure {
  uint32_t number = 0;       // the platform's error number
  std::string description;   // its text
};

class Downloader {
 public:
  // The largest body held in memory: far above any file the program ships,
  // far below what a 32-bit process can hold next to a second copy.
  static constexpr uint64_t kMaxBody = 256ull << 20;
  // The cap in force (tests lower it); set while no transfer runs.
  uint64_t maxBody = kMaxBody;

  Downloader(platform::HttpTransport& transport, TaskPoster& poster, DownloadEvents& events);
  ~Downloader();
  Downloader(const Downloader&) = delete;
  Downloader& operator=(const Downloader&) = delete;

  // Starts fetching `url` for `saveFile` (bypassing caches). `sha256` (hex,
  // may be empty) is the digest the body must have. false when the platform
  // refused to start; `why` says why and no event follows.
  bool BeginDownload(const std::string& url, const std::string& saveFile, const std::string& sha256,
                     StartFailure* why);
  // Idle again; the running transfer goes on, but its end writes nothing
  // and raises no event.
  void kill();
  // Stops the running transfer at its next read; it ends as an error.
  void CancelAsyncRead();

  // -1 while a transfer runs, 0 when idle.
  std::atomic<int16_t> downStat{0};

  struct Transfer;

 private:
  void Finish(const std::shared_ptr<Transfer>& t);
  void JoinWorker();

  platform::HttpTransport& transport_;
  TaskPoster& poster_;
  DownloadEvents& events_;
  std::shared_ptr<Transfer> current_;
  std::thread worker_;
};

// Text for a platform HTTP error number, for the start-failure message.
std::string HttpErrorDescription(uint32_t number);
