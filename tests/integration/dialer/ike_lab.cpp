/*
 * Builds and tears down a two-namespace IKEv2 lab. A veth pair links a client network namespace
 * and a server network namespace, a throwaway CA made with pki signs the server certificate, and
 * charon runs as responder in the server namespace under its own /run. Create builds everything
 * and starts the responder; EnterClient then moves the calling process into the client side.
 * Remove kills the processes left in both namespaces and deletes the namespaces, and also the
 * working folder unless VOLAN_KEEP_LAB is set. Names and folder carry the pid, so concurrent labs
 * do not clash.
 */
#include "ike_lab.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "lab_run.h"

namespace ikelab {

namespace {

constexpr const char* kIp = "/usr/sbin/ip";
constexpr const char* kPki = "/usr/bin/pki";
constexpr const char* kSwanctl = "/usr/sbin/swanctl";
constexpr const char* kCharon = "/usr/lib/ipsec/charon";

// pki's PEM output, without the warnings it mixes in (lab::Run merges stderr).
std::string Pem(const std::string& out) {
  // Text from the first PEM header on; empty when pki printed none.
  size_t at = out.find("-----BEGIN");
  return at == std::string::npos ? std::string() : out.substr(at);
}

// Runs ip inside namespace ns through -n when ns is non-empty; callers treat a non-zero result as
// failure.
int Ip(const std::string& ns, std::vector<std::string> args) {
  std::vector<std::string> argv = {kIp};
  if (!ns.empty()) argv.insert(argv.end(), {"-n", ns});
  argv.insert(argv.end(), args.begin(), args.end());
  return lab::Run(argv);
}

}  // namespace

// Returns the first missing prerequisite as text, or empty when the lab can be built: root first,
// then the four tools, then /dev/net/tun.
std::string Unavailable() {
  if (geteuid() != 0) return "needs root to make network namespaces";
  for (const char* tool : {kIp, kPki, kSwanctl, kCharon})
    if (access(tool, X_OK) != 0) return std::string("needs ") + tool;
  if (access("/dev/net/tun", R_OK | W_OK) != 0) return "needs /dev/net/tun";
  return "";
}

Lab::Lab() {
  const std::string pid = std::to_string(getpid());
  // The veth ends take these names too: with pid 4242 they are vikc4242 and viks4242, within the
  // kernel's 15-character limit on interface names.
  clientNs_ = "vikc" + pid;
  serverNs_ = "viks" + pid;
  dir_ = "/tmp/volan-ikelab-" + pid + "/";
}

bool Lab::Create(std::string* why) {
  // Every failing step records its name and undoes the partial lab through Remove.
  auto fail = [&](const std::string& w) {
    *why = w;
    Remove();
    return false;
  };
  // Set before any step, so Remove also cleans up a half-built lab.
  made_ = true;
  std::filesystem::create_directories(dir_ + "srv/run");
  std::filesystem::create_directories(dir_ + "cli/run");
  std::filesystem::create_directories(dir_ + "srv/swanctl/x509");
  std::filesystem::create_directories(dir_ + "srv/swanctl/x509ca");
  std::filesystem::create_directories(dir_ + "srv/swanctl/private");
  if (Ip("", {"netns", "add", clientNs_}) || Ip("", {"netns", "add", serverNs_}))
    return fail("ip netns add");
  // One veth end moves into each namespace and keeps that namespace's name.
  if (Ip("", {"link", "add", clientNs_, "type", "veth", "peer", "name", serverNs_}) ||
      Ip("", {"link", "set", clientNs_, "netns", clientNs_}) ||
      Ip("", {"link", "set", serverNs_, "netns", serverNs_}))
    return fail("veth pair");
  if (Ip(serverNs_, {"addr", "add", std::string(kServer) + "/24", "dev", serverNs_}) ||
      Ip(serverNs_, {"link", "set", serverNs_, "up"}) || Ip(serverNs_, {"link", "set", "lo", "up"}) ||
      Ip(serverNs_, {"addr", "add", std::string(kBehindServer) + "/32", "dev", "lo"}) ||
      Ip(clientNs_, {"addr", "add", "10.214.0.2/24", "dev", clientNs_}) ||
      Ip(clientNs_, {"link", "set", clientNs_, "up"}) || Ip(clientNs_, {"link", "set", "lo", "up"}) ||
      Ip(clientNs_, {"route", "add", "default", "via", "10.214.0.9"}))
    return fail("addresses");
  // The throwaway CA and the server's certificate for the host name.
  const std::string d = dir_;
  std::string out;
  // Both private keys are written with mode 0600.
  if (lab::Run({kPki, "--gen", "--type", "ecdsa", "--size", "256", "--outform", "pem"}, &out) ||
      !lab::WriteText(d + "ca.key", Pem(out), 0600))
    return fail("ca key");
  // The CA certificate goes to the lab folder, which the test copies into the client program
  // folder, and to the responder's x509ca folder.
  if (lab::Run({kPki, "--self", "--ca", "--lifetime", "30", "--in", d + "ca.key", "--dn",
                "CN=volan lab CA", "--outform", "pem"},
               &out) ||
      !lab::WriteText(d + "ca.crt", Pem(out)) || !lab::WriteText(d + "srv/swanctl/x509ca/ca.crt", Pem(out)))
    return fail("ca cert");
  if (lab::Run({kPki, "--gen", "--type", "ecdsa", "--size", "256", "--outform", "pem"}, &out) ||
      !lab::WriteText(d + "srv/swanctl/private/srv.key", Pem(out), 0600))
    return fail("server key");
  // The request names kHost as CN and as subject alternative name, matching the id the responder
  // presents in swanctl.conf.
  if (lab::Run({kPki, "--req", "--type", "priv", "--in", d + "srv/swanctl/private/srv.key", "--dn",
                std::string("CN=") + kHost, "--san", kHost, "--outform", "pem"},
               &out) ||
      !lab::WriteText(d + "srv.req", Pem(out)))
    return fail("server request");
  // The serverAuth and ikeIntermediate flags mark the certificate for a server in IKE.
  if (lab::Run({kPki, "--issue", "--cacert", d + "ca.crt", "--cakey", d + "ca.key", "--type",
                "pkcs10", "--in", d + "srv.req", "--serial", "01", "--lifetime", "30", "--flag",
                "serverAuth", "--flag", "ikeIntermediate", "--outform", "pem"},
               &out) ||
      !lab::WriteText(d + "srv/swanctl/x509/srv.crt", Pem(out)))
    return fail("server cert");
  // The vici socket, which StartResponder waits for, and the charon log both go into srv/ in the
  // lab folder.
  lab::WriteText(d + "srv/strongswan.conf",
                 "charon {\n  load = random nonce openssl kdf pem x509 pubkey kernel-libipsec "
                 "kernel-netlink socket-default vici eap-identity eap-mschapv2\n"
                 "  plugins {\n    vici {\n      socket = unix://" + d + "srv/charon.vici\n    }\n  }\n"
                 "  filelog {\n    lab {\n      path = " + d + "srv/charon.log\n      default = 1\n    }\n  }\n}\n"
                 "swanctl {\n  load = pem pkcs1 x509 revocation constraints pubkey openssl random\n}\n");
  lab::WriteText(d + "srv/swanctl/swanctl.conf",
                 "connections {\n  rw {\n    version = 2\n    local {\n      auth = pubkey\n"
                 "      certs = srv.crt\n      id = " + std::string(kHost) + "\n    }\n"
                 "    remote {\n      auth = eap-mschapv2\n      eap_id = %any\n    }\n"
                 "    children {\n      rw {\n        local_ts = 0.0.0.0/0\n      }\n    }\n"
                 "    pools = p\n    send_certreq = no\n  }\n}\n"
                 "pools {\n  p {\n    addrs = 10.216.0.0/24\n  }\n}\n"
                 "secrets {\n  eap-alice {\n    id = " + std::string(kUser) + "\n    secret = \"" +
                     kPassword + "\"\n  }\n}\n");
  // EnterClient mounts this file over /etc/hosts, so the dialer's host entry lands here and not in
  // the system's file.
  lab::WriteText(d + "hosts", "127.0.0.1 localhost\n");
  std::string w;
  if (!StartResponder(&w)) return fail(w);
  return true;
}

bool Lab::StartResponder(std::string* why) {
  const std::string d = dir_;
  // Removes an old socket so that the wait below sees only this charon's socket.
  std::filesystem::remove(d + "srv/charon.vici");
  // Its own /run: the pid file of charon is fixed there.
  responder_ = lab::Spawn({kIp, "netns", "exec", serverNs_, "/usr/bin/unshare", "-m", "/bin/sh", "-c",
                           "mount --make-rprivate / && mount --bind " + d + "srv/run /run && "
                           "STRONGSWAN_CONF=" + d + "srv/strongswan.conf exec " + kCharon},
                          d + "srv/charon.out");
  // A pid that is not positive means the spawn failed.
  if (responder_ <= 0) {
    *why = "responder start";
    return false;
  }
  // Up to 100 tries 50 ms apart, about 5 s: the responder is ready once the vici socket exists and
  // swanctl loads the configuration through it.
  for (int i = 0; i < 100; ++i) {
    std::string out;
    if (access((d + "srv/charon.vici").c_str(), F_OK) == 0 &&
        lab::Run({"/usr/bin/env", "STRONGSWAN_CONF=" + d + "srv/strongswan.conf", kIp, "netns",
                  "exec", serverNs_, kSwanctl, "--load-all", "--file", d + "srv/swanctl/swanctl.conf",
                  "--uri", "unix://" + d + "srv/charon.vici"},
                 &out) == 0)
      return true;
    usleep(50000);
  }
  *why = "responder did not come up: " + lab::ReadText(d + "srv/charon.out");
  return false;
}

void Lab::StopResponder() {
  // Does nothing when no responder runs, so both the tests and Remove can call it.
  if (responder_ <= 0) return;
  kill(responder_, SIGTERM);
  // SIGTERM first; after 5 s without an end, SIGKILL and another wait of up to 5 s.
  if (!lab::WaitEnded(responder_, 5000)) {
    kill(responder_, SIGKILL);
    lab::WaitEnded(responder_, 5000);
  }
  responder_ = -1;
}

bool Lab::EnterClient() {
  // ip netns add leaves a handle at /var/run/netns/<name>, which setns joins.
  int fd = open(("/var/run/netns/" + clientNs_).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool joined = setns(fd, CLONE_NEWNET) == 0;
  close(fd);
  // A private mount namespace, with / made private recursively, keeps the bind mounts below out of
  // the host.
  if (!joined || unshare(CLONE_NEWNS) != 0) return false;
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  // cli/run over /run keeps the client's charon pid file apart from the responder's, and the lab
  // hosts file stands in for /etc/hosts for this process only.
  return mount((dir_ + "cli/run").c_str(), "/run", nullptr, MS_BIND, nullptr) == 0 &&
         mount((dir_ + "hosts").c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) == 0;
}

void Lab::Remove() {
  if (!made_) return;
  StopResponder();
  // ip netns pids prints one pid per line; each is killed before its namespace is deleted.
  for (const std::string& ns : {clientNs_, serverNs_}) {
    std::string pids;
    lab::Run({kIp, "netns", "pids", ns}, &pids);
    size_t pos = 0;
    while (pos < pids.size()) {
      size_t end = pids.find('\n', pos);
      if (end == std::string::npos) end = pids.size();
      const std::string p = pids.substr(pos, end - pos);
      if (!p.empty()) kill(std::stoi(p), SIGKILL);
      pos = end + 1;
    }
    Ip("", {"netns", "del", ns});
  }
  std::error_code ec;
  // Setting VOLAN_KEEP_LAB keeps the folder, with its logs and certificates, for inspection.
  if (!getenv("VOLAN_KEEP_LAB")) std::filesystem::remove_all(dir_, ec);
  // Cleared, so a second Remove does nothing.
  made_ = false;
}

}  // namespace ikelab
