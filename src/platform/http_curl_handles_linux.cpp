// The handle table, curl's one-time start and the CA setting.
#include <mutex>
#include <unordered_map>

#include "platform/http_curl_linux.h"

namespace platform::curl {
namespace {

// Kept per thread, so one thread's failure never overwrites the error another thread is about to
// read through LastError.
thread_local uint32_t t_lastError = 0;

std::mutex g_handlesMutex;
// Allocated and never freed, so the table is never destroyed during static destruction and late
// calls can still use it.
std::unordered_map<HttpHandle, Object*>& g_handles = *new std::unordered_map<HttpHandle, Object*>;

std::mutex g_caMutex;
std::string& g_caBundle = *new std::string;

}  // namespace

bool Fail(uint32_t error) {
  t_lastError = error;
  return false;
}

uint32_t LastError() { return t_lastError; }

Request::~Request() {
  // The easy handle leaves the multi handle before either is cleaned up; curl_slist_free_all
  // accepts a null header list.
  if (multi && easy) curl_multi_remove_handle(multi, easy);
  if (easy) curl_easy_cleanup(easy);
  if (multi) curl_multi_cleanup(multi);
  curl_slist_free_all(headers);
}

HttpHandle Register(Object* o) {
  std::lock_guard<std::mutex> lock(g_handlesMutex);
  // The object's address doubles as the handle number, but lookups still go through the map, so a
  // number that is not in it is refused rather than dereferenced.
  auto h = reinterpret_cast<HttpHandle>(o);
  g_handles[h] = o;
  return h;
}

Object* FindObject(HttpHandle h, Kind kind) {
  std::lock_guard<std::mutex> lock(g_handlesMutex);
  auto it = g_handles.find(h);
  // A handle of the wrong kind is refused as well, for example a connection number passed where a
  // request is expected.
  if (it == g_handles.end() || it->second->kind != kind) return nullptr;
  return it->second;
}

Object* Unregister(HttpHandle h) {
  std::lock_guard<std::mutex> lock(g_handlesMutex);
  auto it = g_handles.find(h);
  if (it == g_handles.end()) return nullptr;
  Object* o = it->second;
  g_handles.erase(it);
  return o;
}

void InitCurlOnce() {
  static std::once_flag once;
  // curl_global_init runs once per process, however many threads call this.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string CaBundle() {
  std::lock_guard<std::mutex> lock(g_caMutex);
  return g_caBundle;
}

void SetCaBundle(const std::string& pemFile) {
  std::lock_guard<std::mutex> lock(g_caMutex);
  g_caBundle = pemFile;
}

}  // namespace platform::curl
