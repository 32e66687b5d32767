// Sign-in round trip and a 50 MB download against the devservice on
// 127.0.0.1, each next to the `curl` command doing the same request (process
// start included) and to bare libcurl in this process (the transport's own
// floor). Prints the ratios at the end; goal for the download: <= 1.2.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "account/sign_in_request.h"
#include "http/http_ops.h"
#include "service.h"

namespace {

// 50 << 20 = 52,428,800 bytes. The same figure goes into the download path and into the bytes each
// download iteration reports.
constexpr size_t kDownloadBytes = 50u << 20;

// Shared by every benchmark: the running devservice, its port, a scratch directory and the encoded
// sign-in body, which is also written to a file for the curl command.
struct Env {
  devservice::DevService service;
  int port = 0;
  std::string dir, body, bodyFile;
  Env() {
    std::string data = std::string(VOLAN_SOURCE_DIR) + "/tests/http/data";
    devservice::Options opt;
    opt.root = data + "/www";
    opt.dataFile = data + "/accounts.json";
    // Start's return value is the port every Url call uses.
    port = service.Start(opt);
    dir = (std::filesystem::temp_directory_path() / "volan-http-bench").string();
    std::filesystem::create_directories(dir);
    body = kSignInBodyPrefix +
           EncodeSignInText(SignInText(SignInKind::SignIn, "alice", "s3cret+/=pw", "chs", "b"));
    bodyFile = dir + "/body";
    // curl's --data-binary @file reads the body from here, so curl sends the same bytes the other
    // two sign-in runs send.
    std::ofstream(bodyFile, std::ios::binary) << body;
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }
};

// The Env is built on the first call to E() and shared after that. main calls E() again at the end
// to remove the scratch directory.
Env& E() {
  static Env env;
  return env;
}

// For example "/_x/bytes/52428800/f".
std::string DownloadPath() { return "/_x/bytes/" + std::to_string(kDownloadBytes) + "/f"; }

// SkipWithError marks the run as errored. RatioReporter drops errored runs, so any ratio that
// involves it is not printed.
void Check(bool ok, benchmark::State& state, const char* what) {
  if (!ok) state.SkipWithError(what);
}

// Returning s * n tells libcurl every byte was taken. A smaller value would make libcurl end the
// transfer with a write error.
size_t Discard(char*, size_t s, size_t n, void*) { return s * n; }
// fwrite's item count times s gives bytes written. A short write returns less than s * n, and
// libcurl then ends the transfer.
size_t ToFile(char* p, size_t s, size_t n, void* f) {
  return std::fwrite(p, s, n, static_cast<FILE*>(f)) * s;
}

void SignInOurs(benchmark::State& state) {
  for (auto _ : state) {
    SessionSlot slot;
    std::string reply;
    int r = HttpPost(reply, slot, E().Url("/login.php"), E().body);
    // Success needs a zero result and a reply that starts with "yes|" (rfind at position 0 is a
    // prefix test).
    Check(r == 0 && reply.rfind("yes|", 0) == 0, state, "sign-in failed");
  }
}

void SignInCurlCommand(benchmark::State& state) {
  // The service takes only what the client sends: its agent and a current stamp.
  std::string cmd = "curl -s -o /dev/null -f -A VolanClient "
                    "-H 'Content-Type: application/x-www-form-urlencoded' "
                    "--data-binary @" + E().bodyFile + " \"" + E().Url("/login.php") +
                    "?$(date +%s)\"";
  // The shell expands $(date +%s) on each run, so every request carries a fresh stamp. -f turns an
  // HTTP error into a nonzero exit, which fails the check.
  for (auto _ : state) Check(std::system(cmd.c_str()) == 0, state, "curl failed");
}

void SignInLibcurl(benchmark::State& state) {
  for (auto _ : state) {
    CURL* c = curl_easy_init();
    std::string url = E().Url("/login.php") + "?" + TimeStampText();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_USERAGENT, "VolanClient");
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, E().body.c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Discard);
    long status = 0;
    bool ok = curl_easy_perform(c) == CURLE_OK &&
              curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
    Check(ok, state, "libcurl failed");
    curl_easy_cleanup(c);
  }
}

void DownloadOurs(benchmark::State& state) {
  std::string target = E().dir + "/ours.bin";
  for (auto _ : state) {
    SessionSlot slot;
    Check(HttpDownload(slot, E().Url(DownloadPath()), target) == 0, state, "download failed");
  }
  // Bytes per run are iterations × 52,428,800, for example 8 × 52,428,800 = 419,430,400, which
  // lets the report show throughput.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDownloadBytes));
}

void DownloadCurlCommand(benchmark::State& state) {
  std::string cmd = "curl -s -f -o " + E().dir + "/curl.bin '" + E().Url(DownloadPath()) + "?1'";
  for (auto _ : state) Check(std::system(cmd.c_str()) == 0, state, "curl failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDownloadBytes));
}

void DownloadLibcurl(benchmark::State& state) {
  std::string target = E().dir + "/libcurl.bin";
  for (auto _ : state) {
    FILE* f = std::fopen(target.c_str(), "wb");
    CURL* c = curl_easy_init();
    std::string url = E().Url(DownloadPath()) + "?1";
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, ToFile);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, f);
    Check(curl_easy_perform(c) == CURLE_OK, state, "libcurl failed");
    curl_easy_cleanup(c);
    std::fclose(f);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDownloadBytes));
}

// Sign-ins repeat for at least 1 s of run time, while downloads run exactly 8 times. All use wall
// time, so the curl command runs include process start.
BENCHMARK(SignInOurs)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(SignInCurlCommand)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(SignInLibcurl)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(DownloadOurs)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();
BENCHMARK(DownloadCurlCommand)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();
BENCHMARK(DownloadLibcurl)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();

// Keeps each run's mean wall time so that the ratios can be printed.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Mean seconds per iteration, keyed by the name up to the first '/'. For example
  // "DownloadOurs/iterations:8/real_time" becomes "DownloadOurs", the key main's ratio calls look
  // up. Runs that are not plain iterations, that errored, or that had no iterations are left out.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Iteration && !r.error_occurred && r.iterations > 0) {
        std::string name = r.benchmark_name();
        times[name.substr(0, name.find('/'))] =
            r.real_accumulated_time / static_cast<double>(r.iterations);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Prints ours / base only when both runs were recorded and the base time is positive. Otherwise
  // it prints nothing.
  auto ratio = [&](const char* ours, const char* base) {
    auto a = reporter.times.find(ours), b = reporter.times.find(base);
    if (a == reporter.times.end() || b == reporter.times.end() || b->second <= 0) return;
    std::printf("ratio %-14s / %-20s = %.2f\n", ours, base, a->second / b->second);
  };
  ratio("SignInOurs", "SignInCurlCommand");
  ratio("SignInOurs", "SignInLibcurl");
  ratio("DownloadOurs", "DownloadCurlCommand");
  ratio("DownloadOurs", "DownloadLibcurl");
  std::filesystem::remove_all(E().dir);
  return 0;
}
