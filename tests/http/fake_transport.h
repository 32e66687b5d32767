/*
 * Stands in for the platform HTTP transport with a fully scripted one. Public knobs, set before a
 * call, make a chosen step fail with a given error number, which LastError then reports. Steps
 * that succeed record their arguments into public fields for the test to inspect. Each opened
 * session, connection or request gets a fresh handle that raises liveHandles, and each successful
 * close lowers it, so a zero count shows nothing leaked. The reply body is served from chunks in
 * order, tracked by a chunk index and an offset into that chunk, so a single read never spans two
 * chunks.
 */
#pragma once
// A scripted HTTP transport for the layer's own logic: each step can be told
// to fail with an error number, the reply is a list of chunks, and every
// call is recorded. No network, no threads. Test main thread only.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/http_transport.h"
#include "platform/http_url_split.h"

class FakeTransport : public platform::HttpTransport {
 public:
  // Knobs: 0 = succeed, otherwise the error number of the failure.
  bool proxyReadable = true;
  platform::BrowserProxy browserProxy;
  // Each fail knob is checked at the top of its method, before anything is recorded, so a failing
  // step leaves that step's record fields as they were.
  uint32_t failOpen = 0, failTimeouts = 0, failConnect = 0, failOpenRequest = 0, failHeader = 0,
           failSend = 0, failReceive = 0, failStatus = 0, failAvailable = 0, failRead = 0,
           failClose = 0;
  bool readGivesNothing = false;
  // A nonzero value wins over the chunk-based count even after all chunks are used, so a test can
  // announce far more than will ever be read.
  uint32_t claimAvailable = 0;  // when set, QueryDataAvailable reports this
  uint32_t status = 200;
  // Left empty, QueryContentLength fails with the header-not-found error, as it would for a reply
  // that has no such header.
  std::optional<uint32_t> contentLength;
  std::vector<std::string> chunks;

  // Records.
  std::string agent;
  uint32_t accessType = 0;
  std::optional<std::string> proxy, bypass;
  std::vector<int> timeouts;
  std::string host;
  uint16_t port = 0;
  std::string verb, target;
  bool secure = false;
  std::vector<std::string> headers;
  std::string sentBody;
  // Raised once per handle handed out and lowered once per successful close; a close with
  // failClose set leaves it unchanged, so leak checks must clear that knob first.
  int liveHandles = 0;
  // Updated before the data checks, so it also counts reads that return nothing; zero means
  // ReadData was never reached.
  uint32_t largestRead = 0;

  bool GetBrowserProxy(platform::BrowserProxy& out) override {
    if (!proxyReadable) return Fail(1);
    out = browserProxy;
    return true;
  }
  platform::HttpHandle OpenSession(const std::string& a, uint32_t access,
                                   const std::optional<std::string>& p,
                                   const std::optional<std::string>& b) override {
    if (failOpen) return Fail0(failOpen);
    agent = a;
    accessType = access;
    proxy = p;
    bypass = b;
    return NewHandle();
  }
  bool SetTimeouts(platform::HttpHandle, int r, int c, int s, int rc) override {
    if (failTimeouts) return Fail(failTimeouts);
    timeouts = {r, c, s, rc};
    return true;
  }
  // This step has no knob: success or failure comes from the platform's own splitter, with the
  // host and path limits the caller passes.
  bool CrackUrl(const std::string& url, size_t hostChars, size_t pathChars,
                platform::CrackedUrl& out) override {
    uint32_t e = platform::SplitHttpUrl(url, hostChars, pathChars, out);
    return e ? Fail(e) : true;
  }
  platform::HttpHandle Connect(platform::HttpHandle, const std::string& h, uint16_t p) override {
    if (failConnect) return Fail0(failConnect);
    host = h;
    port = p;
    return NewHandle();
  }
  platform::HttpHandle OpenRequest(platform::HttpHandle, const std::string& v,
                                   const std::string& t, bool s) override {
    if (failOpenRequest) return Fail0(failOpenRequest);
    verb = v;
    target = t;
    secure = s;
    return NewHandle();
  }
  bool AddHeader(platform::HttpHandle, const std::string& h) override {
    if (failHeader) return Fail(failHeader);
    headers.push_back(h);
    return true;
  }
  bool SendRequest(platform::HttpHandle, const void* body, uint32_t length) override {
    if (failSend) return Fail(failSend);
    sentBody.assign(static_cast<const char*>(body), length);
    return true;
  }
  bool ReceiveResponse(platform::HttpHandle) override {
    return failReceive ? Fail(failReceive) : true;
  }
  bool QueryStatusCode(platform::HttpHandle, uint32_t& s) override {
    if (failStatus) return Fail(failStatus);
    s = status;
    return true;
  }
  bool QueryContentLength(platform::HttpHandle, uint32_t& l) override {
    if (!contentLength) return Fail(platform::kHttpErrHeaderNotFound);
    l = *contentLength;
    return true;
  }
  bool QueryDataAvailable(platform::HttpHandle, uint32_t& a) override {
    if (failAvailable) return Fail(failAvailable);
    if (claimAvailable) {
      a = claimAvailable;
      return true;
    }
    // Only the bytes left in the current chunk are reported, not the rest of the body. For
    // example, chunks {"yes|a","bc"} after a 2-byte read report 3, and once every chunk is used
    // the count is 0.
    a = next_ < chunks.size() ? static_cast<uint32_t>(chunks[next_].size() - offset_) : 0;
    return true;
  }
  bool ReadData(platform::HttpHandle, void* buffer, uint32_t toRead, uint32_t& read) override {
    if (failRead) return Fail(failRead);
    largestRead = std::max(largestRead, toRead);
    read = 0;
    // With readGivesNothing the call succeeds with read = 0 while data is still reported
    // available; the failure tests expect this case to end in 1011.
    if (readGivesNothing || next_ >= chunks.size()) return true;
    const std::string& c = chunks[next_];
    // The copy is clamped to the rest of the current chunk: toRead 3 on "abcdefgh" at offset 0
    // copies "abc" and leaves the offset at 3.
    uint32_t n = std::min<uint32_t>(toRead, static_cast<uint32_t>(c.size() - offset_));
    std::copy(c.data() + offset_, c.data() + offset_ + n, static_cast<char*>(buffer));
    offset_ += n;
    // Moving to the next chunk only when this one is used up keeps offset_ below the current
    // chunk's size. An empty chunk is skipped by a read that returns 0.
    if (offset_ == c.size()) {
      ++next_;
      offset_ = 0;
    }
    read = n;
    return true;
  }
  bool CloseHandle(platform::HttpHandle) override {
    if (failClose) return Fail(failClose);
    --liveHandles;
    return true;
  }
  // Holds the error number of the latest failing call; a success never resets it.
  uint32_t LastError() override { return lastError_; }

 private:
  // Fail and Fail0 store the error for LastError. Fail0 returns the zero handle, which the
  // handle-returning methods use to signal failure.
  bool Fail(uint32_t e) {
    lastError_ = e;
    return false;
  }
  platform::HttpHandle Fail0(uint32_t e) {
    lastError_ = e;
    return 0;
  }
  platform::HttpHandle NewHandle() {
    ++liveHandles;
    return ++lastHandle_;
  }
  uint32_t lastError_ = 0;
  // Handles start at 101, so 0 is never handed out as a valid handle.
  platform::HttpHandle lastHandle_ = 100;
  // next_ indexes chunks; offset_ counts the bytes already read from chunks[next_].
  size_t next_ = 0, offset_ = 0;
};
