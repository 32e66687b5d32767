// IKEv2 connect time: the connector (services, phone book, hosts entry, our
// charon's configuration, the initiate, the reports) against `swanctl
// --initiate` run by hand on an already configured charon, in the same lab.
// Prints the medians and their ratio. Linux, root.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "ike_lab.h"
#include "lab_run.h"
#include "platform/linux/strongswan_linux.h"
#include "settings/setting_store.h"
#include "shell/log.h"
#include "shell/paths.h"
#include "vpn/ipsec_vpner.h"

namespace {

using Clock = std::chrono::steady_clock;
// Rounds per side. Median takes the element at index size/2 of the sorted times, so 15 rounds give
// the 8th fastest, a true middle value.
constexpr int kRounds = 15;

// Keeps only the newest event the connector reported, so a wait can only succeed while that event
// is still the latest one.
class Waiter : public StateObserver {
 public:
  void Update(StateSubject* s) override {
    std::lock_guard<std::mutex> hold(lock_);
    last_ = s->event;
    cv_.notify_all();
  }
  // True once the stored event equals ev, false after ms milliseconds. The predicate is checked
  // under the lock before sleeping, so an event reported before the call still counts, unless a
  // later event has replaced it.
  bool WaitEvent(int ev, int ms) {
    std::unique_lock<std::mutex> hold(lock_);
    return cv_.wait_for(hold, std::chrono::milliseconds(ms), [&] { return last_ == ev; });
  }
  // Called before each Connect and Disconnect, so that an EV_CONNECTED or EV_DISCONNECTED left
  // over from the round before cannot satisfy the next wait.
  void Reset() {
    std::lock_guard<std::mutex> hold(lock_);
    last_ = 0;
  }

 private:
  std::mutex lock_;
  std::condition_variable cv_;
  int last_ = 0;
};

// Takes a copy so the caller's order is kept. An empty vector gives 0, and main's ratio treats a
// zero baseline as 0 rather than dividing.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Builds a minimal application tree under the lab directory (paths, log, template, service host,
// lab CA, credentials) before any connector exists, since the connector reads them from there.
int RunBench(ikelab::Lab& lab) {
  const std::string app = lab.Dir() + "app/";
  std::filesystem::create_directories(app + "config");
  std::filesystem::create_directories(app + "cert");
  InitPathsFrom(app + "volan");
  ResetLog();
  lab::WriteText(app + "config/template.dll",
                 lab::ReadText(std::string(VOLAN_SOURCE_DIR) + "/resources/config/template.dll"));
  lab::WriteText(app + "config/service.ini", std::string("[Service]\nhost_name=") + ikelab::kHost + "\n");
  lab::WriteText(app + "cert/ca.crt", lab::ReadText(lab.Dir() + "ca.crt"));
  Settings().SetUsername(ikelab::kUser);
  Settings().SetPassword(ikelab::kPassword);

  std::vector<double> connector, byHand;
  {
    IpsecVpner* c = new IpsecVpner(true);
    Waiter w;
    c->Attach(&w);
    for (int i = 0; i < kRounds; ++i) {
      w.Reset();
      // The server is set again each round, before Connect, so every round starts from the same
      // configuration.
      c->SetServer(2, VPN_IPSEC, ikelab::kServer, "500");
      const auto t0 = Clock::now();
      c->Connect();
      // A round counts only if EV_CONNECTED arrives within 30 s. The first failure ends the bench
      // with exit code 1, and no medians are printed.
      if (!w.WaitEvent(EV_CONNECTED, 30000)) {
        std::fprintf(stderr, "connector round %d did not connect\n", i);
        return 1;
      }
      connector.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      w.Reset();
      // The disconnect wait's result is ignored. A round that fails to disconnect shows up as a
      // failed connect in the next round.
      c->Disconnect();
      w.WaitEvent(EV_DISCONNECTED, 15000);
    }
    c->Detach(&w);
    c->Destroy();  // stops its charon: one charon per namespace
  }
  {
    // The same daemon set-up, configured once; only the initiate is timed.
    platform::linux_tools::Charon charon(lab.Dir() + "byhand/");
    platform::linux_tools::IkeProfile p{"volanacc-ikev2", ikelab::kHost, app + "cert/ca.crt",
                                        ikelab::kUser, ikelab::kPassword};
    std::string out;
    if (charon.Connect(p, 30000, &out) != 0) {
      std::fprintf(stderr, "by-hand set-up failed:\n%s\n", out.c_str());
      return 1;
    }
    charon.Terminate(p.name);
    const std::string conf = "STRONGSWAN_CONF=" + lab.Dir() + "byhand/strongswan.conf";
    const std::string uri = "unix://" + lab.Dir() + "byhand/charon.vici";
    for (int i = 0; i < kRounds; ++i) {
      const auto t0 = Clock::now();
      // Timed from process start to exit. env sets STRONGSWAN_CONF so swanctl reads this daemon's
      // configuration, and --uri points it at this daemon's vici socket.
      int rc = lab::Run({"/usr/bin/env", conf, "/usr/sbin/swanctl", "--initiate", "--child", p.name,
                         "--timeout", "30", "--uri", uri},
                        &out);
      // The time is stored before rc is checked. A failed round still returns 1 at once, so its
      // time is never reported.
      byHand.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      if (rc != 0) {
        std::fprintf(stderr, "by-hand round %d failed\n", i);
        return 1;
      }
      charon.Terminate(p.name);
    }
  }
  const double a = Median(connector), b = Median(byHand);
  std::printf("IKEv2 connect, median of %d: connector %.1f ms, swanctl --initiate by hand %.1f ms, "
              "ratio %.2f\n",
              kRounds, a, b, b > 0 ? a / b : 0.0);
  return 0;
}

}  // namespace

int main() {
  std::string why = ikelab::Unavailable();
  if (!why.empty()) {
    std::printf("dialer_bench: skipped: %s\n", why.c_str());
    return 0;
  }
  ikelab::Lab lab;
  if (!lab.Create(&why)) {
    std::fprintf(stderr, "dialer_bench: cannot build the lab: %s\n", why.c_str());
    return 1;
  }
  pid_t child = fork();
  if (child == 0) {
    // The child alone enters the client namespace and runs the bench. stdio is flushed first
    // because _Exit skips the flushing that exit would do.
    if (!lab.EnterClient()) std::_Exit(1);
    const int rc = RunBench(lab);
    std::fflush(nullptr);
    std::_Exit(rc);
  }
  int status = 1;
  // Repeats waitpid while it fails, so the lab is removed only after the child has ended.
  while (child > 0 && waitpid(child, &status, 0) < 0) {
  }
  lab.Remove();
  // The child's own exit code is passed on. A child killed by a signal, or a failed fork, gives 1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
