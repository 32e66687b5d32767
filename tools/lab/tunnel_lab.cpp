/*
 * Builds and tears down the lab by running the ip, openssl and openvpn commands and checking their
 * results. TunnelLab::Create makes the namespaces, veth pair, addresses, route and PKI in one
 * short-circuit chain, and on failure calls Remove, which kills what runs in the namespaces and
 * deletes them with the lab folder. Every name is derived from the process id, which is what lets
 * RemoveStale find the leftovers of dead processes by parsing "ip netns list". LabServer reads the
 * lab's folder and server namespace, so the TunnelLab must outlive it and Create must succeed
 * before Start.
 */
#include "tunnel_lab.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "lab_run.h"

namespace lab {

namespace {

const char* const kIp = "/usr/sbin/ip";
const char* const kOpenssl = "/usr/bin/openssl";
const char* const kOpenvpn = "/usr/sbin/openvpn";
const char* const kPrefix = "volt";  // namespaces volt<pid>c / volt<pid>s

// For pid 1234 and side 'c' this gives "volt1234c", which names both that namespace and the veth
// end that goes into it.
std::string Ns(pid_t pid, char side) { return kPrefix + std::to_string(pid) + side; }
std::string LabDir(pid_t pid) {
  return (std::filesystem::temp_directory_path() / ("volan-tunnel-" + std::to_string(pid))).string() + "/";
}

// Runs one command; on a nonzero result fills why with the whole command line and its captured
// output, so in a && chain the first failing step is the one reported.
bool Step(const std::vector<std::string>& argv, std::string* why) {
  std::string out;
  if (Run(argv, &out) == 0) return true;
  *why = argv[0];
  for (size_t i = 1; i < argv.size(); ++i) *why += " " + argv[i];
  *why += ": " + out;
  return false;
}

// Kills every process still listed in the namespace before deleting it, skipping this process
// itself, which may have entered the client namespace; the deletion is tried even when listing
// fails.
void RemoveNamespace(const std::string& ns) {
  std::string pids;
  if (Run({kIp, "netns", "pids", ns}, &pids) == 0) {
    size_t pos = 0;
    while (pos < pids.size()) {
      size_t end = pids.find('\n', pos);
      if (end == std::string::npos) end = pids.size();
      const std::string pid = pids.substr(pos, end - pos);
      if (!pid.empty() && std::stoi(pid) != getpid()) kill(std::stoi(pid), SIGKILL);
      pos = end + 1;
    }
  }
  Run({kIp, "netns", "del", ns});
}

// The throwaway PKI: an EC CA and a server certificate marked for TLS servers.
bool MakePki(const std::string& pki, std::string* why) {
  const std::string ca = pki + "ca", server = pki + "server";
  if (!WriteText(pki + "server.ext",
                 "basicConstraints=CA:FALSE\n"
                 "keyUsage=critical,digitalSignature,keyAgreement\n"
                 "extendedKeyUsage=serverAuth\n"))
    return false;
  // Order matters: CA key, then its self-signed certificate, then server key and request, and last
  // the CA signs the request with the extension file; each step reads files the earlier ones
  // wrote, and the chain stops at the first failure.
  return Step({kOpenssl, "ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", ca + ".key"},
              why) &&
         Step({kOpenssl, "req", "-x509", "-new", "-key", ca + ".key", "-sha256", "-days", "2",
               "-subj", "/CN=volan lab CA", "-addext", "basicConstraints=critical,CA:TRUE",
               "-addext", "keyUsage=critical,keyCertSign,cRLSign", "-out", ca + ".crt"},
              why) &&
         Step({kOpenssl, "ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out",
               server + ".key"},
              why) &&
         Step({kOpenssl, "req", "-new", "-key", server + ".key", "-subj", "/CN=volan lab server",
               "-out", server + ".csr"},
              why) &&
         Step({kOpenssl, "x509", "-req", "-in", server + ".csr", "-CA", ca + ".crt", "-CAkey",
               ca + ".key", "-CAcreateserial", "-days", "2", "-sha256", "-extfile",
               pki + "server.ext", "-out", server + ".crt"},
              why);
}

}  // namespace

std::string TunnelLab::Unavailable() {
  if (geteuid() != 0) return "needs root to make network namespaces";
  for (const char* tool : {kIp, kOpenssl, kOpenvpn})
    if (access(tool, X_OK) != 0) return std::string("needs ") + tool;
  if (access("/dev/net/tun", R_OK | W_OK) != 0) return "needs /dev/net/tun";
  return "";
}

void TunnelLab::RemoveStale() {
  std::string list;
  if (Run({kIp, "netns", "list"}, &list) != 0) return;
  size_t pos = 0;
  while ((pos = list.find(kPrefix, pos)) != std::string::npos) {
    size_t end = list.find_first_of(" \n", pos);
    const std::string name = list.substr(pos, end - pos);
    pos = end == std::string::npos ? list.size() : end;
    // Drops the four prefix characters and the side letter: "volt1234c" gives "1234"; anything not
    // all digits is not a lab name and is skipped.
    const std::string digits = name.substr(4, name.size() - 5);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    pid_t owner = std::stoi(digits);
    // Signal 0 only probes; a namespace stays unless the owner is reported gone with ESRCH, so a
    // permission error also counts as running.
    if (kill(owner, 0) == 0 || errno != ESRCH) continue;  // still running
    RemoveNamespace(name);
    std::error_code ec;
    std::filesystem::remove_all(LabDir(owner), ec);
  }
}

TunnelLab::TunnelLab()
    : clientNs_(Ns(getpid(), 'c')),
      serverNs_(Ns(getpid(), 's')),
      clientVeth_(Ns(getpid(), 'c')),
      serverVeth_(Ns(getpid(), 's')),
      dir_(LabDir(getpid())) {}

bool TunnelLab::Create(std::string* why) {
  // Set before the first step so the Remove on failure also clears what a partial run made.
  made_ = true;
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
  for (const char* sub : {"pki", "server", "app", "app/openvpn", "app/route"})
    std::filesystem::create_directories(dir_ + sub, ec);
  // The veth pair is created in the current namespace and each end then moved; addresses and link
  // state are set afterwards inside each namespace through -n.
  bool ok = Step({kIp, "netns", "add", clientNs_}, why) &&
            Step({kIp, "netns", "add", serverNs_}, why) &&
            Step({kIp, "link", "add", clientVeth_, "type", "veth", "peer", "name", serverVeth_}, why) &&
            Step({kIp, "link", "set", clientVeth_, "netns", clientNs_}, why) &&
            Step({kIp, "link", "set", serverVeth_, "netns", serverNs_}, why) &&
            Step({kIp, "-n", clientNs_, "addr", "add", std::string(kClientAddress) + "/24", "dev",
                  clientVeth_},
                 why) &&
            Step({kIp, "-n", serverNs_, "addr", "add", std::string(kServerAddress) + "/24", "dev",
                  serverVeth_},
                 why) &&
            Step({kIp, "-n", clientNs_, "link", "set", clientVeth_, "up"}, why) &&
            Step({kIp, "-n", serverNs_, "link", "set", serverVeth_, "up"}, why) &&
            Step({kIp, "-n", clientNs_, "link", "set", "lo", "up"}, why) &&
            Step({kIp, "-n", serverNs_, "link", "set", "lo", "up"}, why) &&
            // Route sets with "default" need a default route to copy.
            Step({kIp, "-n", clientNs_, "route", "add", "default", "via", kServerAddress}, why) &&
            MakePki(dir_ + "pki/", why);
  if (!ok) Remove();
  return ok;
}

bool TunnelLab::EnterClient() {
  // Opens the file that "ip netns add" keeps under /run/netns; setns switches the calling thread's
  // network namespace, and the descriptor is closed either way.
  int fd = open(("/run/netns/" + clientNs_).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = setns(fd, CLONE_NEWNET) == 0;
  close(fd);
  return ok;
}

void TunnelLab::Remove() {
  if (!made_) return;
  made_ = false;
  RemoveNamespace(clientNs_);
  RemoveNamespace(serverNs_);
  // A veth pair goes with its namespaces; one that never moved is ours to delete.
  Run({kIp, "link", "del", clientVeth_});
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

LabServer::LabServer(const TunnelLab& lab, bool tcp)
    : lab_(lab), tcp_(tcp), logFile_(lab.Dir() + "server/" + (tcp ? "tcp" : "udp") + ".log") {}

LabServer::~LabServer() { Kill(); }

bool AcceptableCredential(const std::string& text) {
  if (text.empty() || text.size() > 64) return false;
  for (char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '@' || c == '+' || c == '-';
    if (!ok) return false;
  }
  return true;
}

bool LabServer::SetAccount(const std::string& user, const std::string& password) {
  if (!AcceptableCredential(user) || !AcceptableCredential(password)) return false;
  user_ = user;
  password_ = password;
  return true;
}

std::string LabServer::LogText() const { return ReadText(logFile_); }

bool LabServer::Start(std::string* why) {
  const std::string dir = lab_.Dir() + "server/";
  const std::string pki = lab_.Dir() + "pki/";
  // The script is shell text with the credentials pasted in unquoted, which is why only
  // AcceptableCredential texts may reach user_ and password_.
  const std::string script = dir + "verify.sh";
  // OpenVPN hands the user name and the password over in a file, one a line.
  if (!WriteText(script,
                 std::string("#!/bin/sh\n{ read -r user; read -r pass; } < \"$1\"\n") +
                     "[ \"$user\" = \"" + user_ + "\" ] && [ \"$pass\" = \"" + password_ + "\" ]\n",
                 0700)) {
    *why = "cannot write " + script;
    return false;
  }
  const std::string subnet = tcp_ ? "10.198.2.0" : "10.198.1.0";
  const std::string conf = dir + (tcp_ ? "tcp" : "udp") + ".conf";
  // The server binds only to kServerAddress and checks user name and password through the script
  // instead of client certificates; extra_ comes last, so added lines follow the base settings.
  std::string text = std::string("mode server\ntls-server\n") + "proto " +
                     (tcp_ ? "tcp-server" : "udp") + "\nport " + Port() +
                     "\nlocal " + kServerAddress + "\ndev tun\ntopology subnet\nserver " + subnet +
                     " 255.255.255.0\n" + "ca " + pki + "ca.crt\ncert " + pki +
                     "server.crt\nkey " + pki + "server.key\n" +
                     "dh none\nverify-client-cert none\nusername-as-common-name\n"
                     "script-security 2\nauth-user-pass-verify " + script + " via-file\n" +
                     "tmp-dir " + dir + "\nkeepalive 1 10\nverb 3\n" + extra_;
  if (!WriteText(conf, text)) {
    *why = "cannot write " + conf;
    return false;
  }
  // Empties the log so the start check below cannot match a line from an earlier start.
  WriteText(logFile_, "");
  pid_ = Spawn({kIp, "netns", "exec", lab_.ServerNs(), kOpenvpn, "--config", conf}, logFile_);
  if (pid_ < 0) {
    *why = "cannot start the server";
    return false;
  }
  // Polls the log every 20 ms for up to 10 seconds for OpenVPN's completion line, stopping early
  // if the process ends first.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    if (LogText().find("Initialization Sequence Completed") != std::string::npos) return true;
    if (WaitEnded(pid_, 0)) {
      // Cleared once the process has ended, so the Kill below does not signal a pid that is no
      // longer ours.
      pid_ = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  *why = "server did not start:\n" + LogText();
  Kill();
  return false;
}

void LabServer::Kill() {
  if (pid_ < 0) return;
  kill(pid_, SIGKILL);
  WaitEnded(pid_, 5000);
  pid_ = -1;
}

}  // namespace lab
