/*
 * Dials PPTP, L2TP or SSTP by writing a pppd options file (and for L2TP an xl2tpd config) into the
 * link's folder, spawning pppd or xl2tpd with its output sent to a log, and polling that log until
 * pppd reports a local IP address. PppUnavailable checks what the machine lacks before dialling. A
 * PppLink runs Start on the dial thread and Up to poll the child, while Stop, from any thread,
 * sets stopped_ so that Start's spawn step and wait loop give up. The destructor stops the child
 * and deletes the folder.
 */
#include "platform/linux/ppp_dial_linux.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/linux/tool_run_linux.h"

namespace platform::linux_tools {

namespace {

// Start polls every 100 ms, so a link that never comes up costs about 450 reads of the log.
constexpr int kUpWaitMs = 45000;

std::string Pppd() { return FindProgram({"/usr/sbin/pppd", "/sbin/pppd"}); }
// Each protocol has its own client program; an empty path means it was not found.
std::string Client(PppKind kind) {
  switch (kind) {
    case PppKind::Pptp:
      return FindProgram({"/usr/sbin/pptp", "/sbin/pptp"});
    case PppKind::L2tp:
      return FindProgram({"/usr/sbin/xl2tpd", "/sbin/xl2tpd"});
    case PppKind::Sstp:
      return FindProgram({"/usr/sbin/sstpc", "/sbin/sstpc"});
  }
  return {};
}

// pppd options are words; a blank, quote or line break in a value would
// split it or start another option.
bool OptionWord(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c == ' ' || c == '\t' || c == '"' || c == '\'' || c == '\\' || c == '\n' || c == '\r' ||
        c == '#' || c == '\0')
      return false;
  return true;
}

// A log that does not exist yet reads as empty, so the wait loop simply polls again.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

bool PppInstalled() { return !Pppd().empty(); }

std::uint32_t PppUnavailable(PppKind kind, bool withPresharedKey) {
  // The order sets which error is reported: kernel PPP support first, then the programs, then an
  // L2TP pre-shared key, which is always refused.
  if (access("/dev/ppp", R_OK | W_OK) != 0) return PPP_ERR_NO_KERNEL_PPP;
  if (Pppd().empty() || Client(kind).empty()) return PPP_ERR_NO_CLIENT;
  if (kind == PppKind::L2tp && withPresharedKey) return PPP_ERR_NO_L2TP_IPSEC;
  return 0;
}

PppLink::PppLink(std::string dir) : dir_(std::move(dir)) {}

PppLink::~PppLink() {
  Stop();
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

std::uint32_t PppLink::Start(PppKind kind, const std::string& host, const std::string& user,
                             const std::string& password, const std::string& caFile) {
  // Host and user become bare words in options and command lines, so OptionWord rules apply. The
  // password is written inside double quotes, so only quotes, backslashes and line breaks are
  // refused for it.
  if (!OptionWord(host) || !OptionWord(user) || password.find_first_of("\"\n\r\\") != std::string::npos)
    return PPP_ERR_ENDED;
  std::error_code ec;
  std::filesystem::create_directories(dir_, ec);
  chmod(dir_.c_str(), 0700);
  // dir_ is joined without a separator, so it must end with '/'.
  const std::string options = dir_ + "options";
  {
    std::ofstream o(options, std::ios::trunc);
    // The mode is set as soon as the file exists, before the password is written into it.
    chmod(options.c_str(), 0600);
    o << "nodetach\nnoauth\nrefuse-eap\nrequire-mschap-v2\nnodeflate\nnobsdcomp\n"
         "defaultroute\nusepeerdns\nlcp-echo-interval 10\nlcp-echo-failure 3\n"
      << "name " << user << "\npassword \"" << password << "\"\n";
    // MPPE encryption is required for PPTP and SSTP only.
    if (kind != PppKind::L2tp) o << "require-mppe-128\n";
  }
  const std::string log = dir_ + "link.log";
  std::vector<std::string> argv;
  switch (kind) {
    case PppKind::Pptp:
      // pppd runs the client as its pty command, so host and client flags share a single argument.
      argv = {Pppd(), "pty", Client(kind) + " " + host + " --nolaunchpppd", "file", options};
      break;
    case PppKind::Sstp:
      argv = {Pppd(), "pty",
              Client(kind) + " --nolaunchpppd --ca-cert " + caFile + " --save-server-route " + host,
              "file", options};
      if (!OptionWord(caFile)) return PPP_ERR_ENDED;
      break;
    case PppKind::L2tp: {
      std::ofstream c(dir_ + "xl2tpd.conf", std::ios::trunc);
      c << "[lac volan]\nlns = " << host << "\npppoptfile = " << options
        << "\nautodial = yes\nredial = no\n";
      // xl2tpd reads the config written just above. With autodial on, it starts the lac connection
      // itself and hands pppd the options file through pppoptfile.
      argv = {Client(kind), "-D", "-c", dir_ + "xl2tpd.conf", "-p", dir_ + "xl2tpd.pid", "-C",
              dir_ + "l2tp-control"};
      break;
    }
  }
  {
    std::lock_guard<std::mutex> hold(lock_);
    // This is checked under the lock Stop takes. A Stop that came first prevents the spawn, and a
    // later Stop finds pid_ set and ends the child.
    if (stopped_) return PPP_ERR_ENDED;
    pid_ = SpawnTool(argv, {}, log);
    if (pid_ <= 0) return PPP_ERR_NO_CLIENT;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kUpWaitMs);
  std::uint32_t result = PPP_ERR_ENDED;
  while (std::chrono::steady_clock::now() < deadline && !stopped_) {
    const std::string text = ReadAll(log);
    // Success is marked by pppd's log line with two blanks before IP.
    if (text.find("local  IP address") != std::string::npos) {
      result = 0;
      break;
    }
    // When the child has exited, result stays PPP_ERR_ENDED.
    if (!Up()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::filesystem::remove(options, ec);  // read by now, or never needed again
  // Failure, timeout or Stop all leave no child running.
  if (result != 0) Stop();
  return result;
}

bool PppLink::Up() {
  std::lock_guard<std::mutex> hold(lock_);
  if (pid_ <= 0) return false;
  // A wait of 0 ms only checks whether the child has ended. Afterwards pid_ is cleared, so later
  // calls answer false without asking again.
  if (WaitToolEnded(pid_, 0)) {
    pid_ = -1;
    return false;
  }
  return true;
}

void PppLink::Stop() {
  // This is set before taking the lock, so a polling Start sees it without waiting on lock_.
  stopped_ = true;
  std::lock_guard<std::mutex> hold(lock_);
  if (pid_ > 0) StopTool(pid_, 3000);
  pid_ = -1;
}

}  // namespace platform::linux_tools
