/*
 * The window's thread opens the session, connection and request; the worker fills the shared
 * Transfer, posts throttled progress and finally Finish. current_ marks the live transfer: posted
 * tasks for any other or abandoned Transfer do nothing.
 */
#include "updater/downloader.h"

#include <filesystem>
#include <vector>

#include "platform/file_replace.h"
#include "platform/fs.h"
#include "platform/sha256.h"
#include "updater/update_view.h"

namespace {

constexpr char kAgent[] = "VolanUpdate";
// Progress is posted at most once per this many bytes.
constexpr uint64_t kProgressStep = 64 * 1024;

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

}  // namespace

// Shared by the worker and its posted tasks; while the worker runs, cancel is the only field both
// threads touch.
struct Downloader::Transfer {
  std::string saveFile, sha256;
  uint64_t maxBody = 0;
  platform::HttpHandle session = 0, connection = 0, request = 0;
  std::atomic<bool> cancel{false};
  bool abandoned = false;  // window thread only
  // Written by the worker before it posts the end; read after.
  std::string body;
  bool ok = false;
};

std::string HttpErrorDescription(uint32_t number) {
  switch (number) {
    case platform::kHttpErrInvalidUrl: return "The URL is invalid.";
    case platform::kHttpErrUnrecognizedScheme: return "The URL does not use a recognized protocol.";
    case platform::kHttpErrNameNotResolved: return "The server name could not be resolved.";
    case platform::kHttpErrCannotConnect: return "A connection with the server could not be established.";
    case platform::kHttpErrTimeout: return "The operation timed out.";
    case platform::kHttpErrInsufficientBuffer: return "The URL is too long.";
    case platform::kHttpErrInvalidParameter: return "The parameter is incorrect.";
    default: return "Internal error.";
  }
}

Downloader::Downloader(platform::HttpTransport& transport, TaskPoster& poster, DownloadEvents& events)
    : transport_(transport), poster_(poster), events_(events) {}

Downloader::~Downloader() { JoinWorker(); }

void Downloader::JoinWorker() {
  if (current_) current_->cancel = true;
  if (worker_.joinable()) worker_.join();
}

bool Downloader::BeginDownload(const std::string& url, const std::string& saveFile,
                               const std::string& sha256, StartFailure* why) {
  // Cancels and joins any earlier worker first, since assigning over a joinable std::thread would
  // terminate the process.
  JoinWorker();
  downStat = -1;
  auto t = std::make_shared<Transfer>();
  t->saveFile = saveFile;
  t->sha256 = Lower(sha256);
  t->maxBody = maxBody;
  platform::HttpTransport& tr = transport_;
  // Reads the error before closing anything; unopened handles are still 0 and are skipped; no
  // event follows a refusal.
  auto refuse = [&]() {
    uint32_t err = tr.LastError();
    for (auto h : {t->request, t->connection, t->session}) {
      if (h) tr.CloseHandle(h);
    }
    downStat = 0;
    if (why) {
      why->number = err;
      why->description = HttpErrorDescription(err);
    }
    return false;
  };
  std::string full = url;
  // A base without a scheme is taken as http, as the client takes its URLs.
  if (full.find("://") == std::string::npos) full = "http://" + full;
  platform::CrackedUrl parts;
  if (!tr.CrackUrl(full, 1024, 3072, parts)) return refuse();
  platform::BrowserProxy proxy;
  // The browser's proxy is used only when one is named and non-empty; otherwise the session goes
  // direct.
  bool useProxy = tr.GetBrowserProxy(proxy) && proxy.proxy && !proxy.proxy->empty();
  t->session = tr.OpenSession(kAgent, useProxy ? platform::kHttpAccessNamedProxy
                                               : platform::kHttpAccessNoProxy,
                              useProxy ? proxy.proxy : std::nullopt,
                              useProxy ? proxy.bypass : std::nullopt);
  if (!t->session || !tr.SetTimeouts(t->session, 10000, 20000, 10000, 15000)) return refuse();
  t->connection = tr.Connect(t->session, parts.host, parts.port);
  if (!t->connection) return refuse();
  t->request = tr.OpenRequest(t->connection, "GET", (parts.path.empty() ? "/" : parts.path) + parts.extra,
                              parts.secure);
  // Never an answer from a cache.
  if (!t->request || !tr.AddHeader(t->request, "Cache-Control: no-cache") ||
      !tr.AddHeader(t->request, "Pragma: no-cache")) {
    return refuse();
  }
  // current_ changes only once the start can no longer be refused.
  current_ = t;
  worker_ = std::thread([this, t] {
    platform::HttpTransport& tr = transport_;
    uint32_t status = 0, length = 0, avail = 0;
    bool haveLength = false;
    bool ok = tr.SendRequest(t->request, nullptr, 0) && tr.ReceiveResponse(t->request) &&
              tr.QueryStatusCode(t->request, status) && status == 200;
    if (ok) {
      haveLength = tr.QueryContentLength(t->request, length);
      // A declared length above maxBody fails before any byte is read; a response without a length
      // is bounded by the check inside the loop.
      ok = !haveLength || length <= t->maxBody;
    }
    uint64_t lastNote = 0;
    std::vector<char> chunk;
    while (ok && !t->cancel) {
      if (!tr.QueryDataAvailable(t->request, avail)) {
        ok = false;
        break;
      }
      // Zero bytes available means the body is complete.
      if (avail == 0) break;
      if (t->body.size() + avail > t->maxBody) {
        ok = false;
        break;
      }
      chunk.resize(avail);
      uint32_t got = 0;
      if (!tr.ReadData(t->request, chunk.data(), avail, got) || got == 0) {
        ok = false;
        break;
      }
      t->body.append(chunk.data(), got);
      // Example: with 40 KiB reads, progress posts at 80 KiB and 160 KiB, not after every read;
      // max is 0 when no length was announced.
      if (t->body.size() - lastNote >= kProgressStep) {
        lastNote = t->body.size();
        uint64_t cur = t->body.size(), max = haveLength ? length : 0;
        poster_.Post([this, t, cur, max] {
          // This may run after a newer transfer began or after kill; then it does nothing.
          if (t == current_ && !t->abandoned) events_.DownloadProgress(cur, max, t->saveFile);
        });
      }
    }
    // Cancelled, or shorter than announced: not a whole file.
    if (t->cancel || (haveLength && t->body.size() != length)) ok = false;
    for (auto h : {t->request, t->connection, t->session}) tr.CloseHandle(h);
    t->ok = ok;
    // t keeps the Transfer alive until Finish runs on the window's thread.
    poster_.Post([this, t] { Finish(t); });
  });
  return true;
}

void Downloader::Finish(const std::shared_ptr<Transfer>& t) {
  // A stale or abandoned end is dropped: no file written, no event, downStat untouched.
  if (t != current_ || t->abandoned) return;
  downStat = 0;
  std::string body = std::move(t->body);
  const std::string& file = t->saveFile;
  // An empty body counts as a failure even with status 200.
  if (!t->ok || body.empty()) {
    events_.DownloadError(file);
    return;
  }
  if (!t->sha256.empty()) {
    auto digest = platform::Sha256Hex(body);
    // Exact text comparison; the expected digest was lowered in BeginDownload.
    if (!digest || *digest != t->sha256) {
      events_.DownloadError(file);
      return;
    }
  }
  // The name was checked to lie below the program folder, so its folders
  // may be made.
  std::error_code ec;
  std::filesystem::create_directories(platform::U8Path(file).parent_path(), ec);
  const std::string part = file + ".part";
  // If writing or replacing fails, the target keeps its old content and the leftover .part is
  // removed.
  if (!platform::WriteFileBytes(part, body) || !platform::ReplaceFileWith(part, file)) {
    std::filesystem::remove(platform::U8Path(part), ec);
    events_.DownloadError(file);
    return;
  }
  events_.DownloadComplete(body.size(), file);
}

void Downloader::kill() {
  downStat = 0;
  // The worker is not stopped; its Finish sees abandoned and returns.
  if (current_) current_->abandoned = true;
}

void Downloader::CancelAsyncRead() {
  // Seen at the worker's next loop check; the transfer then ends with ok false, so Finish raises
  // DownloadError.
  if (current_) current_->cancel = true;
}
