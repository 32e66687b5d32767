// How long the OpenVPN connector takes from Connect to "connected", against
// OpenVPN started by hand on the same configuration until it prints
// "Initialization Sequence Completed", in the same network namespaces; and
// how often the connected, idle client wakes up. The start is measured twice:
// on the machine as it is, and loaded, with every core kept busy by spinning
// threads of the bench itself (a client on a busy desktop: OpenVPN must not
// wait for our threads). Needs root (it builds the tunnel lab of the
// integration tests).
//
// Usage: openvpn_bench [rounds=15] [idle seconds=10]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lab_run.h"
#include "settings/setting_store.h"
#include "shell/log.h"
#include "shell/paths.h"
#include "tunnel_lab.h"
#include "vpn/open_vpner.h"

namespace {

using Clock = std::chrono::steady_clock;

// A steady-clock duration in milliseconds, as a double.
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// For 15 runs this is the 8th smallest. An empty vector gives 0, which the ratio line treats as no
// by-hand data.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Remembers when each (state, event) arrived.
class Watch : public StateObserver {
 public:
  // Every (state, event) pair is kept with its arrival time, so WaitFor can find a notification
  // that came before it was called.
  void Update(StateSubject* subject) override {
    auto* c = static_cast<Connector*>(subject);
    std::lock_guard<std::mutex> hold(lock_);
    seen_.push_back({c->state, c->event, Clock::now()});
    changed_.notify_all();
  }
  // Must be called before each Connect. Otherwise WaitFor could return the time of a connect from
  // an earlier round.
  void Reset() {
    std::lock_guard<std::mutex> hold(lock_);
    seen_.clear();
  }
  // When (state, event) arrived; nullopt after the time-out.
  std::optional<Clock::time_point> WaitFor(int state, int event, std::chrono::seconds limit) {
    std::unique_lock<std::mutex> hold(lock_);
    std::optional<Clock::time_point> at;
    // Scans the whole list on every wake-up and keeps the last match, so it returns the newest
    // matching arrival.
    changed_.wait_for(hold, limit, [&] {
      for (const Seen& s : seen_)
        if (s.state == state && s.event == event) at = s.at;
      return at.has_value();
    });
    return at;
  }

 private:
  struct Seen {
    int state, event;
    Clock::time_point at;
  };
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Seen> seen_;
};

// Polls for a tun link up to 500 × 20 ms = 10 s, and returns false if one remains. The next start
// then waits for the previous tunnel's device to disappear.
bool TunGone() {
  for (int i = 0; i < 500; ++i) {
    std::string out;
    lab::Run({"/usr/sbin/ip", "-o", "link", "show", "type", "tun"}, &out);
    if (out.find("tun") == std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// OpenVPN by hand: start to the completion line on its output.
std::optional<double> RawStart(const std::string& authFile) {
  int fd = -1;
  const auto t0 = Clock::now();
  // The clock starts before the spawn, so the by-hand time includes OpenVPN's process start, as
  // the connector's does.
  pid_t pid = lab::SpawnPiped({"/usr/sbin/openvpn", "--cd", OpenVpnDir(), "--config", "client.ovpn",
                               "--auth-user-pass", authFile},
                              &fd);
  if (pid < 0) return std::nullopt;
  std::string out;
  char buf[1024];
  std::optional<double> took;
  ssize_t n;
  // The search covers everything read so far, so a completion line split across two reads is still
  // found. If output ends without it, the result is nullopt.
  while ((n = read(fd, buf, sizeof buf)) > 0) {
    out.append(buf, static_cast<size_t>(n));
    if (out.find("Initialization Sequence Completed") != std::string::npos) {
      took = Ms(Clock::now() - t0);
      break;
    }
  }
  // OpenVPN is killed as soon as the line is seen, and TunGone waits for the tunnel device to go
  // before the next start.
  kill(pid, SIGKILL);
  close(fd);
  lab::WaitEnded(pid, 5000);
  TunGone();
  return took;
}

// Context switches of this process's threads, the calling one left out.
long long SwitchesOfOthers() {
  // Sums voluntary and involuntary switches of every thread except the caller. The caller spends
  // the idle period sleeping and would otherwise count its own wake-ups.
  long long total = 0;
  const std::string self = std::to_string(gettid());
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    if (task.path().filename() == self) continue;
    std::ifstream status(task.path() / "status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
          line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        total += std::atoll(line.substr(line.find(':') + 1).c_str());
    }
  }
  return total;
}

long long SwitchesOfProcess(pid_t pid) {
  long long total = 0;
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  // With an error_code, a missing directory, for example "/proc/-1/task" when no child was found,
  // gives 0 instead of throwing.
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator(dir, ec)) {
    std::ifstream status(task.path() / "status");
    std::string line;
    while (std::getline(status, line)) {
      // Matches both the voluntary and the nonvoluntary line.
      if (line.find("ctxt_switches:") != std::string::npos)
        total += std::atoll(line.substr(line.find(':') + 1).c_str());
    }
  }
  return total;
}

// The openvpn child of this process, or -1.
pid_t OpenVpnChild() {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The stat line is "pid (name) state ppid …", so state and ppid are parsed after the last ')'.
    // The first openvpn process whose parent is this process is returned.
    size_t close = text.rfind(')');
    if (close == std::string::npos || text.find("(openvpn)") == std::string::npos) continue;
    int ppid = 0;
    char state = 0;
    if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == getpid())
      return std::stoi(name);
  }
  return -1;
}

// Keeps every core busy while it lives.
class Load {
 public:
  Load() {
    // hardware_concurrency may return 0, so at least one spinner is started.
    const unsigned n = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < n; ++i)
      spinners_.emplace_back([this] {
        while (!stop_.load(std::memory_order_relaxed)) {
        }
      });
  }
  // Stops and joins the spinners. The loaded pass resets the optional before printing, so the
  // printing runs without load.
  ~Load() {
    stop_ = true;
    for (auto& t : spinners_) t.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> spinners_;
};

int RunBench(const lab::TunnelLab& tunnelLab, int rounds, int idleSeconds) {
  const std::string app = tunnelLab.Dir() + "app/";
  InitPathsFrom(app + "volan");
  ResetLog();
  // The shipped template as it is; only the lab's CA beside it.
  lab::WriteText(OpenVpnDir() + "template.ovpn",
                 lab::ReadText(std::string(VOLAN_SOURCE_DIR) + "/resources/openvpn/template_linux.ovpn"));
  lab::WriteText(OpenVpnDir() + "ca.crt", lab::ReadText(tunnelLab.Dir() + "pki/ca.crt"));
  const std::string authFile = tunnelLab.Dir() + "auth.txt";
  lab::WriteText(authFile, std::string(lab::kUser) + "\n" + lab::kPassword + "\n", 0600);
  Settings().SetUsername(lab::kUser);
  Settings().SetPassword(lab::kPassword);

  int worst = 0;
  // Types 2 and 3 are the UDP and TCP runs, and each gets its own lab server on the matching
  // transport.
  for (int vpnType : {2, 3}) {
    const bool tcp = vpnType == 3;
    lab::LabServer server(tunnelLab, tcp);
    std::string why;
    if (!server.Start(&why)) {
      std::fprintf(stderr, "server: %s\n", why.c_str());
      return 1;
    }
    Watch watch;
    OpenVpner* vpner = new OpenVpner();
    vpner->Attach(&watch);
    vpner->SetServer(4, vpnType, lab::kServerAddress, server.Port());
    // The client configuration is written once per protocol, before either pass, so the connector
    // and the by-hand runs use the same file.
    vpner->WriteClientConfig();
    auto measure = [&](bool loaded) {
      std::vector<double> raw, connector;
      auto viaConnector = [&] {
        watch.Reset();
        const auto t0 = Clock::now();
        vpner->Connect();
        // A connect that takes longer than 30 s adds no time. The connector vector then falls
        // short of rounds, and the bench's exit code becomes 1.
        auto up = watch.WaitFor(STATE_CONNECTED, EV_CONNECTED, std::chrono::seconds(30));
        if (up) connector.push_back(Ms(*up - t0));
        vpner->Disconnect();
        watch.WaitFor(STATE_IDLE, EV_DISCONNECTED, std::chrono::seconds(30));
        TunGone();
      };
      auto byHand = [&] {
        if (auto took = RawStart(authFile)) raw.push_back(*took);
      };
      std::optional<Load> load;
      // Spinners start only for the loaded pass and run through every round of both sides.
      if (loaded) load.emplace();
      // Alternating which goes first spreads slow moments of a busy machine.
      for (int i = 0; i < rounds; ++i) {
        if (i % 2) {
          byHand();
          viaConnector();
        } else {
          viaConnector();
          byHand();
        }
      }
      load.reset();
      // 0 when there are no by-hand times.
      const double ratio = Median(raw) > 0 ? Median(connector) / Median(raw) : 0;
      std::printf("%s start%s: connector median %.1f ms (%zu runs), openvpn by hand median %.1f ms "
                  "(%zu runs), ratio %.2f (goal <= 1.10)\n",
                  tcp ? "OVPN-TCP" : "OVPN-UDP", loaded ? ", all cores loaded" : "",
                  Median(connector), connector.size(), Median(raw), raw.size(), ratio);
      // Sorted and rounded to whole milliseconds. For example, 1234.5 prints as 1235.
      auto list = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        std::string out;
        for (double x : v) out += " " + std::to_string(static_cast<int>(x + 0.5));
        return out;
      };
      std::printf("  connector runs (ms):%s\n  by hand runs (ms):%s\n", list(connector).c_str(),
                  list(raw).c_str());
      std::fflush(stdout);
      // Any failed round on either side makes the bench exit with 1. The medians are still
      // printed.
      if (connector.size() != static_cast<size_t>(rounds) || raw.size() != static_cast<size_t>(rounds))
        worst = 1;
    };
    measure(false);
    measure(true);

    // Idle: connected, nothing to do.
    watch.Reset();
    vpner->Connect();
    if (watch.WaitFor(STATE_CONNECTED, EV_CONNECTED, std::chrono::seconds(30))) {
      // A one-second settle after connecting. Switches are then counted over idleSeconds and
      // divided by it, for example 25 switches over 10 s give 2.50 per second.
      std::this_thread::sleep_for(std::chrono::seconds(1));
      const pid_t child = OpenVpnChild();
      const long long ours0 = SwitchesOfOthers(), theirs0 = SwitchesOfProcess(child);
      std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
      const double ours = double(SwitchesOfOthers() - ours0) / idleSeconds;
      const double theirs = double(SwitchesOfProcess(child) - theirs0) / idleSeconds;
      std::printf("%s idle: client wake-ups %.2f per second (goal <= 1); OpenVPN itself %.2f per "
                  "second\n",
                  tcp ? "OVPN-TCP" : "OVPN-UDP", ours, theirs);
      vpner->Disconnect();
      watch.WaitFor(STATE_IDLE, EV_DISCONNECTED, std::chrono::seconds(30));
    } else {
      // If the idle connect fails, the idle line is skipped and the exit code is 1.
      worst = 1;
    }
    vpner->Destroy();
    TunGone();
  }
  return worst;
}

}  // namespace

int main(int argc, char** argv) {
  // Missing arguments give 15 rounds and 10 s. Zero, negative or non-numeric values become 1.
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const int idleSeconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
  std::string why = lab::TunnelLab::Unavailable();
  if (!why.empty()) {
    std::printf("openvpn_bench skipped: %s\n", why.c_str());
    return 0;
  }
  // Removes leftovers from an earlier run before building the lab anew.
  lab::TunnelLab::RemoveStale();
  lab::TunnelLab tunnelLab;
  if (!tunnelLab.Create(&why)) {
    std::printf("openvpn_bench skipped: cannot build the lab: %s\n", why.c_str());
    return 0;
  }
  // Flushed before fork, so the child does not print the parent's buffered text a second time.
  std::fflush(stdout);
  // Single-threaded until here: the child moves into the client namespace whole.
  pid_t child = fork();
  if (child == 0) {
    if (!tunnelLab.EnterClient()) std::_Exit(1);
    const int rc = RunBench(tunnelLab, rounds, idleSeconds);
    std::fflush(stdout);
    std::exit(rc);
  }
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
  tunnelLab.Remove();
  // The child's exit code is passed on. A failed fork or an abnormal end gives 1, and the lab is
  // removed in every case.
  return child > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
