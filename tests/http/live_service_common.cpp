/*
 * Helpers over the live devservice that work the same on both platforms: its host string, and hit
 * counts and recorded requests fetched by posting to its /_hits and /_seen paths.
 */
#include "http/http_ops.h"
#include "live_service.h"

std::string LiveHost() { return "127.0.0.1:" + std::to_string(Live().port); }

int HitCount(const std::string& path) {
  SessionSlot slot;
  // A failed post leaves this unchanged (the tests show that), so atoi then gives -1.
  std::string reply = "-1";
  HttpPost(reply, slot, "http://" + LiveHost() + "/_hits" + path, "x");
  return std::atoi(reply.c_str());
}

std::string SeenRequest(const std::string& path, const std::string& base) {
  SessionSlot slot;
  std::string reply;
  HttpPost(reply, slot, (base.empty() ? "http://" + LiveHost() : base) + "/_seen" + path, "x");
  return reply;
}

std::string Letters(size_t n, size_t from) {
  std::string s(n, 'a');
  // Wraps through the alphabet from offset from: n=3, from=25 gives "zab".
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (from + i) % 26);
  return s;
}
