// volan-lab: the OpenVPN lab as a program of its own, for the demo.
//   volan-lab up --dir D --user U --password P
//     makes the namespaces, the PKI and both servers (accepting U / P), writes
//     D/lab.env and stays in the foreground until SIGTERM or SIGINT, then
//     removes everything it made.
//   volan-lab remove-stale
//     removes what crashed runs (of the tests or of this program) left.
// Linux, root. Single-threaded.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "lab_run.h"
#include "tunnel_lab.h"

namespace {

volatile sig_atomic_t gStop = 0;

void OnStop(int) { gStop = 1; }

int Usage() {
  std::fprintf(stderr,
               "usage: volan-lab up --dir DIR --user USER --password PASSWORD\n"
               "       volan-lab remove-stale\n");
  return 2;
}

// Written under a temporary name first, so a reader never sees half a file.
bool WriteEnv(const std::string& dir, const lab::TunnelLab& tl) {
  const std::string text = std::string("LAB_CLIENT_NS=") + tl.ClientNs() +
                           "\nLAB_SERVER_NS=" + tl.ServerNs() + "\nLAB_CA=" + tl.Dir() +
                           "pki/ca.crt\nLAB_SERVER_ADDRESS=" + lab::kServerAddress +
                           "\nLAB_CLIENT_ADDRESS=" + lab::kClientAddress +
                           "\nLAB_UDP_PORT=11940\nLAB_TCP_PORT=11941"
                           "\nLAB_UDP_TUNNEL_SERVER=10.198.1.1\nLAB_TCP_TUNNEL_SERVER=10.198.2.1"
                           "\nLAB_PID=" + std::to_string(getpid()) + "\n";
  const std::string tmp = dir + "/lab.env.tmp";
  return lab::WriteText(tmp, text) && std::rename(tmp.c_str(), (dir + "/lab.env").c_str()) == 0;
}

int Up(const std::string& dir, const std::string& user, const std::string& password) {
  if (!lab::AcceptableCredential(user) || !lab::AcceptableCredential(password)) {
    std::fprintf(stderr,
                 "volan-lab: user and password must be 1-64 letters, digits or ._@+-\n");
    return 2;
  }
  if (access(dir.c_str(), W_OK) != 0) {
    std::fprintf(stderr, "volan-lab: cannot write to %s\n", dir.c_str());
    return 2;
  }
  const std::string missing = lab::TunnelLab::Unavailable();
  if (!missing.empty()) {
    std::fprintf(stderr, "volan-lab: this machine cannot run the lab: %s\n", missing.c_str());
    return 3;
  }
  // Handlers (not a blocked mask): the servers we start must not inherit
  // blocked signals. A signal during the set-up ends it after the set-up.
  struct sigaction sa {};
  sa.sa_handler = OnStop;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);

  lab::TunnelLab::RemoveStale();
  lab::TunnelLab tl;
  std::string why;
  if (!tl.Create(&why)) {
    std::fprintf(stderr, "volan-lab: %s\n", why.c_str());
    return 1;
  }
  int rc = 0;
  {
    lab::LabServer udp(tl, false), tcp(tl, true);
    udp.SetAccount(user, password);
    tcp.SetAccount(user, password);
    if (!udp.Start(&why) || !tcp.Start(&why)) {
      std::fprintf(stderr, "volan-lab: %s\n", why.c_str());
      rc = 1;
    } else if (!WriteEnv(dir, tl)) {
      std::fprintf(stderr, "volan-lab: cannot write %s/lab.env\n", dir.c_str());
      rc = 1;
    } else {
      std::printf("volan-lab: up (client namespace %s, servers on %s udp 11940 / tcp 11941)\n",
                  tl.ClientNs().c_str(), lab::kServerAddress);
      std::fflush(stdout);
      while (!gStop) usleep(100 * 1000);  // a signal also cuts the sleep short
      std::remove((dir + "/lab.env").c_str());
    }
  }  // the servers stop here
  tl.Remove();
  std::printf("volan-lab: removed\n");
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string cmd = argv[1];
  if (cmd == "remove-stale" && argc == 2) {
    if (geteuid() != 0) {
      std::fprintf(stderr, "volan-lab: needs root\n");
      return 3;
    }
    lab::TunnelLab::RemoveStale();
    return 0;
  }
  if (cmd != "up") return Usage();
  std::string dir, user, password;
  for (int i = 2; i < argc; i += 2) {
    if (i + 1 >= argc) return Usage();
    const std::string key = argv[i], value = argv[i + 1];
    if (key == "--dir") dir = value;
    else if (key == "--user") user = value;
    else if (key == "--password") password = value;
    else return Usage();
  }
  if (dir.empty() || user.empty() || password.empty()) return Usage();
  return Up(dir, user, password);
}
