/*
 * Runs a private strongSwan charon daemon and drives it with swanctl. EnsureRunning writes
 * strongswan.conf into dir_ and spawns charon, then polls until its vici socket answers. Connect
 * checks the profile's texts, loads the EAP secret and the connection through swanctl's standard
 * input, initiates the child, and maps swanctl's output to an IKE_ERR_* number. lock_ guards only
 * pid_; the swanctl calls themselves run outside it. File names are appended to dir_ with no
 * separator, so dir_ is expected to end in one.
 */
#include "platform/linux/strongswan_linux.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>
#include <cstdio>
#include <cstdlib>

#include "platform/linux/tool_run_linux.h"

namespace platform::linux_tools {

namespace {

// The candidate paths are probed in order by FindProgram; the first executable one wins.
const std::vector<std::string>& kCharon = *new std::vector<std::string>{
    "/usr/lib/ipsec/charon", "/usr/libexec/ipsec/charon", "/usr/lib/strongswan/charon"};
const std::vector<std::string>& kSwanctl =
    *new std::vector<std::string>{"/usr/sbin/swanctl", "/usr/bin/swanctl"};
// How long the daemon may take to open its control socket.
constexpr int kStartWaitMs = 5000;
// Limit for each swanctl command except --initiate, which gets the caller's own limit plus two
// seconds.
constexpr int kCtlTimeoutMs = 10000;

bool Has(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }

// swanctl.conf values are quoted; a quote or backslash inside one would end
// it early, so such texts never reach the configuration.
bool Quotable(const std::string& s) {
  for (char c : s)
    if (c == '"' || c == '\\' || c == '\n' || c == '\r' || c == '\0') return false;
  return true;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

bool BareWord(const std::string& s) {
  if (s.empty()) return false;
  for (char ch : s)
    if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '-' && ch != '_' && ch != '.' && ch != '/')
      return false;
  return true;
}

}  // namespace

// The order of checks decides overlapping texts. An AUTHENTICATION_FAILED notify together with
// "EAP" anywhere in the output is IKE_ERR_AUTH, while the same notify without "EAP" falls to
// IKE_ERR_CERT. Output matching no pattern is IKE_ERR_ESTABLISH.
unsigned IkeErrorFromOutput(const std::string& out) {
  if (Has(out, "EAP_MSCHAPV2 method failed") || Has(out, "EAP-MS-CHAPv2 failed") ||
      (Has(out, "received AUTHENTICATION_FAILED notify") && Has(out, "EAP")))
    return IKE_ERR_AUTH;
  if (Has(out, "constraint check failed") || Has(out, "no trusted") ||
      Has(out, "no issuer certificate found") || Has(out, "certificate status is not available") ||
      Has(out, "received AUTHENTICATION_FAILED notify"))
    return IKE_ERR_CERT;
  if (Has(out, "unable to resolve") || (Has(out, "resolving") && Has(out, "failed")))
    return IKE_ERR_NAME;
  if (Has(out, "giving up after") || Has(out, "peer not responding") ||
      Has(out, "establishing IKE_SA failed, peer not responding"))
    return IKE_ERR_NO_ANSWER;
  return IKE_ERR_ESTABLISH;
}

Charon::Charon(std::string runDir) : dir_(std::move(runDir)) {}

Charon::~Charon() { Stop(); }

bool Charon::Installed() { return !FindProgram(kCharon).empty() && !FindProgram(kSwanctl).empty(); }

std::string Charon::Swanctl() const { return FindProgram(kSwanctl); }

std::string Charon::Uri() const { return "unix://" + dir_ + "charon.vici"; }

int Charon::Ctl(const std::vector<std::string>& args, const std::string& input, std::string* out,
                int timeoutMs) {
  std::vector<std::string> argv = {Swanctl()};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back("--uri");
  argv.push_back(Uri());
  return RunTool(argv, {"STRONGSWAN_CONF=" + dir_ + "strongswan.conf"}, input, out, timeoutMs);
}

bool Charon::Running() {
  std::lock_guard<std::mutex> hold(lock_);
  if (pid_ <= 0) return false;
  // A zero wait only checks; when charon has exited it is also collected here and pid_ is
  // forgotten.
  if (WaitToolEnded(pid_, 0)) {
    pid_ = -1;
    return false;
  }
  return true;
}

bool Charon::EnsureRunning() {
  std::lock_guard<std::mutex> hold(lock_);
  // A live daemon of ours is reused as is; the configuration is only rewritten on a fresh start.
  if (pid_ > 0 && !WaitToolEnded(pid_, 0)) return true;
  pid_ = -1;
  const std::string charon = FindProgram(kCharon);
  if (charon.empty() || Swanctl().empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(dir_, ec);
  chmod(dir_.c_str(), 0700);
  // An old socket file would make the access() check below pass before the new daemon has opened
  // its own.
  std::filesystem::remove(dir_ + "charon.vici", ec);
  // Only what an IKEv2 client with EAP-MSCHAPv2 and certificates needs; ESP
  // in userspace (kernel-libipsec) so no kernel IPsec is required.
  std::ofstream conf(dir_ + "strongswan.conf", std::ios::trunc);
  conf << "charon {\n"
          "  load = random nonce openssl kdf pem x509 pubkey "
          "kernel-libipsec kernel-netlink socket-default vici eap-identity eap-mschapv2\n"
          "  retransmit_tries = 3\n"
          "  retransmit_timeout = 1.0\n"
          "  retransmit_base = 1.5\n"
          "  plugins {\n"
          "    vici {\n"
          "      socket = "
       << Uri()
       << "\n"
          "    }\n"
          "  }\n"
          "  filelog {\n"
          "    volan {\n"
          "      path = "
       << dir_
       << "charon.log\n"
          "      default = 1\n"
          "    }\n"
          "  }\n"
          "}\n"
          "swanctl {\n"
          "  load = pem pkcs1 x509 revocation constraints pubkey openssl random\n"
          "}\n";
  conf.close();
  if (!conf) return false;
  // The daemon's stdout and stderr go to charon.out; it logs through the filelog section to
  // charon.log.
  pid_ = SpawnTool({charon}, {"STRONGSWAN_CONF=" + dir_ + "strongswan.conf"}, dir_ + "charon.out");
  if (pid_ <= 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartWaitMs);
  // Polls every 50 ms for up to 5 s. Each pass gives a --stats query at most 2 s, so the last pass
  // can run past the deadline.
  while (std::chrono::steady_clock::now() < deadline) {
    if (WaitToolEnded(pid_, 0)) {  // e.g. another charon holds the pid file
      pid_ = -1;
      return false;
    }
    std::string out;
    if (access((dir_ + "charon.vici").c_str(), F_OK) == 0 && Ctl({"--stats"}, "", &out, 2000) == 0)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // A daemon that never answered is stopped so that the next call starts from nothing.
  StopTool(pid_, 2000);
  pid_ = -1;
  return false;
}

unsigned Charon::Connect(const IkeProfile& p, int timeoutMs, std::string* output) {
  // These checks run before the daemon is started; the bare-word checks below run only after it.
  if (!Quotable(p.name) || !Quotable(p.host) || !Quotable(p.caFile) || !Quotable(p.userName) ||
      !Quotable(p.password))
    return IKE_ERR_ESTABLISH;
  if (!EnsureRunning()) return IKE_ERR_DAEMON;
  // Names, the host and the CA path go in bare; only the user's texts are quoted.
  if (!BareWord(p.name) || !BareWord(p.host) || !BareWord(p.caFile)) return IKE_ERR_ESTABLISH;
  const std::string& n = p.name;
  std::string conns =
      "connections {\n"
      "  " + n + " {\n"
      "    version = 2\n"
      "    remote_addrs = " + p.host + "\n"
      "    vips = 0.0.0.0\n"
      "    encap = yes\n"
      "    dpd_delay = 5s\n"
      "    local {\n"
      "      auth = eap-mschapv2\n"
      "      eap_id = " + Quoted(p.userName) + "\n"
      "    }\n"
      "    remote {\n"
      "      auth = pubkey\n"
      "      cacerts = " + p.caFile + "\n"
      "      id = " + p.host + "\n"
      "    }\n"
      "    children {\n"
      "      " + n + " {\n"
      "        remote_ts = 0.0.0.0/0\n"
      "      }\n"
      "    }\n"
      "  }\n"
      "}\n";
  // --clear below drops every credential loaded earlier, so each dial's secret replaces the
  // previous one.
  std::string secrets = "secrets {\n  eap-volan {\n    id = " + Quoted(p.userName) +
                        "\n    secret = " + Quoted(p.password) + "\n  }\n}\n";
  std::string out;
  // The secret reaches swanctl as an anonymous in-memory file. Credentials
  // first: clearing them afterwards would also drop the CA the connection
  // names.
  if (Ctl({"--load-creds", "--clear", "--noprompt", "--file", "/dev/stdin"}, secrets, &out,
          kCtlTimeoutMs) != 0 ||
      Ctl({"--load-conns", "--file", "/dev/stdin"}, conns, &out, kCtlTimeoutMs) != 0) {
    // RunTool clears `out` before each command, so this holds only the text of the command that
    // failed.
    if (output) *output = out;
    return IKE_ERR_ESTABLISH;
  }
  // The swanctl timeout is in whole seconds and at least 1: 30000 ms gives 30, and 500 ms gives 1.
  // The process limit adds 2 s so that swanctl can report its own timeout before it is killed.
  const int seconds = std::max(1, timeoutMs / 1000);
  int rc = Ctl({"--initiate", "--child", p.name, "--timeout", std::to_string(seconds)}, "", &out,
               timeoutMs + 2000);
  if (output) *output = out;
  // Success needs both a zero exit and the completion text; anything else is classified from the
  // output.
  if (rc == 0 && Has(out, "initiate completed successfully")) return 0;
  return IkeErrorFromOutput(out);
}

bool Charon::Established(const std::string& name) {
  if (!Running()) return false;
  std::string out;
  if (Ctl({"--list-sas", "--ike", name}, "", &out, kCtlTimeoutMs) != 0) return false;
  // A plain substring test on the --list-sas listing of `name`.
  return Has(out, "ESTABLISHED");
}

void Charon::Terminate(const std::string& name) {
  if (!Running()) return;
  std::string out;
  // The secret stays loaded: clearing it here could race with (and wipe)
  // the next dial's; that dial replaces it, and it ends with our charon.
  Ctl({"--terminate", "--ike", name, "--force", "--timeout", "3"}, "", &out, kCtlTimeoutMs);
}

void Charon::Stop() {
  std::lock_guard<std::mutex> hold(lock_);
  // Three seconds after SIGTERM the daemon is killed.
  if (pid_ > 0) StopTool(pid_, 3000);
  pid_ = -1;
}

}  // namespace platform::linux_tools
