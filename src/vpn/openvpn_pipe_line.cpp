/*
 * Splits a pipe's output into lines: ReadPipeLine serves whole lines from the caller's
 * PipeLineBuffer and only reads the pipe when no newline is pending, so bytes left over carry into
 * the next call.
 */
#include "vpn/openvpn_pipe_line.h"

#include <atomic>

namespace {

std::atomic<PipeStatusSink> g_sink{nullptr};
constexpr std::size_t kBuffer = 1024;
constexpr std::size_t kLongestLine = kBuffer - 2;  // room for CR LF

}  // namespace

void SetPipeStatusSink(PipeStatusSink sink) { g_sink = sink; }

bool ReadPipeLine(const platform::PipeEnd& pipe, PipeLineBuffer& buffer, std::string* line) {
  for (;;) {
    std::size_t end = buffer.pending.find('\n');
    if (end != std::string::npos) {
      // A CR just before the LF is dropped, so "ab\r\n" gives a line of length 2.
      std::size_t len = end > 0 && buffer.pending[end - 1] == '\r' ? end - 1 : end;
      if (len > kLongestLine) return false;
      line->assign(buffer.pending, 0, len);
      buffer.pending.erase(0, end + 1);
      return true;
    }
    // Each read is capped at kBuffer minus what is pending, so a full buffer without an LF means a
    // line too long to fit.
    if (buffer.pending.size() >= kBuffer) return false;
    if (buffer.ended) {
      if (buffer.pending.empty()) return false;
      if (buffer.pending.back() == '\r') buffer.pending.pop_back();
      if (buffer.pending.size() > kLongestLine) return false;
      *line = std::move(buffer.pending);
      // A moved-from string has no guaranteed contents, so it is emptied for any later call.
      buffer.pending.clear();
      return true;
    }
    char chunk[kBuffer];
    std::size_t got = 0;
    switch (platform::ReadPipe(pipe, chunk, kBuffer - buffer.pending.size(), &got)) {
      case platform::PipeStatus::Ok:
        if (got == 0) buffer.ended = true;  // nothing more will come
        buffer.pending.append(chunk, got);
        break;
      case platform::PipeStatus::Broken:
        buffer.ended = true;
        break;
      case platform::PipeStatus::Failed:
        if (PipeStatusSink sink = g_sink.load()) sink("str_pipe_closed");
        return false;
    }
  }
}
