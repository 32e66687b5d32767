// The dialer on Linux. The phone-book entry says which protocol to dial (its
// "VpnStrategy", as the Windows dialer reads it) and where ("PhoneNumber",
// unless the dial names a number). IKEv2 goes through our own strongSwan
// charon; PPTP, L2TP and SSTP go through pppd and its clients, which need the
// kernel's PPP support.
//
// "Services" are what the tools need: the remote-access services stand for
// the dial programs being installed, the IPsec services for our charon daemon
// (started on demand, stopped when the dialer ends). A service that stands
// for installed programs cannot be started.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <list>
#include <map>
#include <mutex>
#include <thread>

#include "platform/dialer.h"
#include "platform/ini.h"
#include "platform/linux/ppp_dial_linux.h"
#include "platform/linux/strongswan_linux.h"
#include "platform/linux/tool_run_linux.h"

namespace platform {

namespace {

using linux_tools::Charon;

// How long an IKEv2 initiate may take; the connector gives up after 60 s.
constexpr int kInitiateMs = 50000;
// How often an established connection is looked at.
constexpr int kWatchMs = 500;

// An entry whose protocol we cannot tell.
constexpr std::uint32_t kUnknownEntryError = 623;

enum class Protocol { Unknown, Pptp, L2tp, Sstp, Ikev2 };

// Chooses by the leading integer of the strategy text: atoi gives 0 for empty or non-numeric text,
// so "" or "x" yields Unknown, "3" yields L2tp and "8" yields Ikev2, and any text after the digits
// is ignored.
Protocol ProtocolOf(const std::string& strategy) {
  switch (std::atoi(strategy.c_str())) {
    case 1:
    case 2:
      return Protocol::Pptp;
    case 3:
    case 4:
      return Protocol::L2tp;
    case 5:
    case 6:
      return Protocol::Sstp;
    case 7:
    case 8:
      return Protocol::Ikev2;
    default:
      return Protocol::Unknown;
  }
}

// Messages for the codes this dialer returns; ErrorText gives an empty string for any code not
// listed here. The map is reached through a heap object that is never deleted, so it is never
// destroyed, even at exit.
const std::map<std::uint32_t, const char*>& kErrorTexts = *new std::map<std::uint32_t, const char*>{
    {linux_tools::PPP_ERR_NO_KERNEL_PPP,
     "This system has no PPP support (/dev/ppp is missing): PPTP, L2TP and SSTP cannot be dialled."},
    {linux_tools::PPP_ERR_NO_CLIENT,
     "The client program for this protocol (pppd, pptp, xl2tpd or sstpc) is not installed."},
    {linux_tools::PPP_ERR_NO_L2TP_IPSEC,
     "L2TP with a pre-shared key needs kernel IPsec transport mode, which this dialer does not set up."},
    {linux_tools::PPP_ERR_ENDED, "The connection was closed by the remote computer."},
    {linux_tools::IKE_ERR_AUTH, "The user name or password was refused by the server."},
    {linux_tools::IKE_ERR_ESTABLISH, "The VPN connection could not be established."},
    {linux_tools::IKE_ERR_NO_ANSWER, "The VPN server does not answer."},
    {linux_tools::IKE_ERR_NAME, "The name of the VPN server could not be resolved."},
    {linux_tools::IKE_ERR_CERT, "The server's certificate is not acceptable."},
    {linux_tools::IKE_ERR_DAEMON, "The strongSwan IKE daemon (charon) could not be started."},
    {kUnknownEntryError, "The phone-book entry names no protocol this dialer knows."},
};

// One dial and, once up, its connection. The session thread dials, reports
// and then watches; it ends when the connection ended or was hung up.
struct Session {
  // Handle given to the caller through Dial's connection out-parameter; it comes from ++lastId_
  // under the dialer's lock, so ids start at 1 and none repeats within one dialer.
  std::uintptr_t id = 0;
  Protocol protocol = Protocol::Unknown;
  std::string name;
  std::thread thread;
  std::mutex lock;
  std::condition_variable wake;
  // hungUp is set once by EndSession and tells the dial and watch steps to stop; ended is set by
  // MarkEnded when the thread's work is done and lets Reap join it. Both are read and written
  // under lock.
  bool hungUp = false;
  bool ended = false;
  // Not owned; set by NotifyOnEnd and signalled in MarkEnded, or at once when the session has
  // already ended.
  DialEvent* endEvent = nullptr;
  // Set only for PPTP, L2TP and SSTP, just before the link starts, so that EndSession can stop it.
  std::unique_ptr<linux_tools::PppLink> ppp;
};

// Stands for installed dial programs: Running reports whether they are present, auto-start is
// accepted without doing anything, and Start always fails because there is nothing to start.
class ProgramService : public SystemService {
 public:
  explicit ProgramService(bool present) : present_(present) {}
  std::optional<bool> Running() override { return present_; }
  bool SetAutoStart() override { return true; }
  bool Start() override { return false; }

 private:
  bool present_;
};

// Maps the IPsec services onto the dialer's own charon daemon; the pointer borrows the dialer's
// Charon, so the service must not outlive the dialer.
class CharonService : public SystemService {
 public:
  explicit CharonService(Charon* charon) : charon_(charon) {}
  std::optional<bool> Running() override { return charon_->Running(); }
  bool SetAutoStart() override { return true; }
  bool Start() override { return charon_->EnsureRunning(); }

 private:
  Charon* charon_;
};

// Working directory for this process under the system temp directory, or under /tmp when that
// cannot be found, named with the pid and ending in '/' so that callers append names to it
// directly; pid 4321 under /tmp gives a directory ending in -4321/.
std::string RunDir() {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  return (base / ("volan-dialer-" + std::to_string(getpid()))).string() + "/";
}

class LinuxDialer : public Dialer {
 public:
  // charon_ is built from runDir_; members are initialized in declaration order, which is why
  // runDir_ is declared before charon_.
  explicit LinuxDialer(std::string programDir)
      : programDir_(std::move(programDir)), runDir_(RunDir()), charon_(runDir_) {}

  // Takes the session list out under lock_, hangs every session up before joining any, so they all
  // stop at the same time, and only after every thread has finished stops charon and removes the
  // run directory.
  ~LinuxDialer() override {
    std::list<std::shared_ptr<Session>> all;
    {
      std::lock_guard<std::mutex> hold(lock_);
      all.swap(sessions_);
    }
    for (auto& s : all) EndSession(s);
    for (auto& s : all)
      if (s->thread.joinable()) s->thread.join();
    charon_.Stop();
    std::error_code ec;
    std::filesystem::remove_all(runDir_, ec);
  }

  std::uint32_t Dial(const DialRequest& r, DialProgress progress,
                     std::atomic<std::uintptr_t>* connection) override {
    // Joins the threads of sessions that already ended before a new one is added, so finished
    // sessions do not pile up in sessions_.
    Reap();
    auto s = std::make_shared<Session>();
    s->name = r.entryName;
    s->protocol =
        ProtocolOf(IniReadString(r.phonebook, r.entryName, "VpnStrategy", "", 64, IniEncoding::Wide));
    std::string host = r.phoneNumber;
    // A number given with the dial takes precedence over the entry's PhoneNumber.
    if (host.empty()) host = IniReadString(r.phonebook, r.entryName, "PhoneNumber", "", 4096);
    {
      std::lock_guard<std::mutex> hold(lock_);
      s->id = ++lastId_;
      sessions_.push_back(s);
    }
    // The id is published before the thread starts, so a HangUp or NotifyOnEnd made as soon as
    // Dial returns already finds the session.
    connection->store(s->id);
    std::string psk;
    {
      std::lock_guard<std::mutex> hold(lock_);
      // Keys are held in memory only, under the phonebook and entry joined with '|'; book "a.pbk"
      // and entry "Work" give "a.pbk|Work".
      auto it = presharedKeys_.find(r.phonebook + "|" + r.entryName);
      if (it != presharedKeys_.end()) psk = it->second;
    }
    // The thread gets its own copies of the request, host, key and progress routine, so the
    // caller's request need not outlive Dial; Dial itself always returns 0, and dial errors arrive
    // through progress.
    s->thread = std::thread([this, s, r, host, psk, progress] { Run(s, r, host, psk, progress); });
    return 0;
  }

  // Unknown ids are ignored, and a repeated hang-up does nothing because EndSession returns once
  // hungUp is set.
  void HangUp(std::uintptr_t connection) override {
    if (auto s = Find(connection)) EndSession(s);
  }

  std::uint32_t SetEntryCredentials(const std::string& phonebook, const std::string& entry,
                                    const EntryCredentials& c, bool clear) override {
    std::lock_guard<std::mutex> hold(lock_);
    const std::string key = phonebook + "|" + entry;
    // Only the pre-shared key is kept; a clear, or credentials without that bit, removes any
    // stored key. User name and password come with each dial instead.
    if (clear || !(c.mask & CRED_PRESHARED_KEY))
      presharedKeys_.erase(key);
    else
      presharedKeys_[key] = c.password;
    return 0;
  }

  std::string ErrorText(std::uint32_t error) override {
    auto it = kErrorTexts.find(error);
    return it == kErrorTexts.end() ? std::string() : it->second;
  }

  std::unique_ptr<DialEvent> NewEvent() override { return MakeInProcessEvent(); }

  // Registering after the session has ended sets the event at once, so the end cannot be missed;
  // an id no longer in sessions_, for example one already reaped, gives false.
  bool NotifyOnEnd(std::uintptr_t connection, DialEvent* event) override {
    auto s = Find(connection);
    if (!s) return false;
    std::lock_guard<std::mutex> hold(s->lock);
    s->endEvent = event;
    if (s->ended) event->Set();
    return true;
  }

  std::unique_ptr<SystemService> OpenSystemService(const std::string& name) override {
    // The remote-access services count as present when charon or the PPP tools are installed.
    if (name == "RasAuto" || name == "Netman" || name == "TapiSrv")
      return std::make_unique<ProgramService>(Charon::Installed() || linux_tools::PppInstalled());
    // The IPsec services exist only when charon is installed; otherwise they are reported absent
    // with nullptr.
    if (name == "PolicyAgent" || name == "IKEEXT") {
      if (!Charon::Installed()) return nullptr;
      return std::make_unique<CharonService>(&charon_);
    }
    return nullptr;
  }

  bool ImportRootCertificate(const std::string& file) override {
    // Trust stays with our own IKEv2 connections (the file is named in their
    // configuration); the machine's trusted roots are left alone.
    std::FILE* f = std::fopen(file.c_str(), "rb");
    // Only checks that the first 63 bytes contain a PEM certificate header; nothing is copied or
    // installed.
    if (!f) return false;
    char head[64] = {};
    size_t n = std::fread(head, 1, sizeof head - 1, f);
    std::fclose(f);
    return std::string(head, n).find("-----BEGIN CERTIFICATE-----") != std::string::npos;
  }

  void ShowMessage(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }

  void Pause(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

 private:
  // Linear search under lock_; it returns a shared owner, so the session stays alive even if Reap
  // or the destructor removes it from the list meanwhile.
  std::shared_ptr<Session> Find(std::uintptr_t id) {
    std::lock_guard<std::mutex> hold(lock_);
    for (auto& s : sessions_)
      if (s->id == id) return s;
    return nullptr;
  }

  // Joins the threads of sessions that have ended (never the caller's own).
  void Reap() {
    std::list<std::shared_ptr<Session>> done;
    {
      std::lock_guard<std::mutex> hold(lock_);
      for (auto it = sessions_.begin(); it != sessions_.end();) {
        bool ended;
        {
          std::lock_guard<std::mutex> h((*it)->lock);
          ended = (*it)->ended;
        }
        // Joining the calling thread would throw, so a session reaped from its own thread stays
        // listed until a later Reap.
        if (ended && (*it)->thread.get_id() != std::this_thread::get_id()) {
          done.push_back(*it);
          it = sessions_.erase(it);
        } else {
          ++it;
        }
      }
    }
    // Joins happen after lock_ is released, so Find, Dial and the other callers are not blocked
    // while threads finish.
    for (auto& s : done)
      if (s->thread.joinable()) s->thread.join();
  }

  // The hungUp flag makes this run once per session; the notify wakes Watch at once instead of
  // after its next poll, and the charon terminate and PPP stop run outside s->lock.
  void EndSession(const std::shared_ptr<Session>& s) {
    {
      std::lock_guard<std::mutex> hold(s->lock);
      if (s->hungUp) return;
      s->hungUp = true;
      s->wake.notify_all();
    }
    if (s->protocol == Protocol::Ikev2) charon_.Terminate(s->name);
    if (s->ppp) s->ppp->Stop();
  }

  // Takes s->lock, the same lock NotifyOnEnd takes, so an event registered before or after the end
  // is still signalled.
  void MarkEnded(const std::shared_ptr<Session>& s) {
    std::lock_guard<std::mutex> hold(s->lock);
    s->ended = true;
    if (s->endEvent) s->endEvent->Set();
  }

  bool HungUp(const std::shared_ptr<Session>& s) {
    std::lock_guard<std::mutex> hold(s->lock);
    return s->hungUp;
  }

  // Session thread body. After a hang-up the session ends with no further report, even when the
  // dial failed; a failed dial ends and reports its error under DIAL_OPEN_PORT; a connected one
  // reports DIAL_CONNECTED and is watched until it drops or is hung up. MarkEnded comes before the
  // error report, so the end event is already set when the caller sees the failure.
  void Run(std::shared_ptr<Session> s, DialRequest r, std::string host, std::string psk,
           DialProgress progress) {
    progress(DIAL_OPEN_PORT, 0);
    std::uint32_t error = 0;
    switch (s->protocol) {
      case Protocol::Ikev2:
        error = DialIke(s, r, host, progress);
        break;
      case Protocol::Pptp:
      case Protocol::L2tp:
      case Protocol::Sstp:
        error = DialPpp(s, r, host, psk, progress);
        break;
      case Protocol::Unknown:
        error = kUnknownEntryError;
        break;
    }
    if (HungUp(s)) {
      MarkEnded(s);
      return;
    }
    if (error != 0) {
      MarkEnded(s);
      progress(DIAL_OPEN_PORT, error);
      return;
    }
    progress(DIAL_CONNECTED, 0);
    Watch(s);
    MarkEnded(s);
  }

  std::uint32_t DialIke(const std::shared_ptr<Session>& s, const DialRequest& r,
                        const std::string& host, DialProgress progress) {
    linux_tools::IkeProfile p;
    p.name = r.entryName;
    p.host = host;
    p.caFile = programDir_ + "cert/ca.crt";
    p.userName = r.userName;
    p.password = r.password;
    // Charon is started on demand; if it cannot be, the dial ends with IKE_ERR_DAEMON before any
    // further progress.
    if (!charon_.EnsureRunning()) return linux_tools::IKE_ERR_DAEMON;
    progress(DIAL_PORT_OPENED, 0);
    progress(DIAL_CONNECT_DEVICE, 0);
    std::string out;
    // Blocks for up to kInitiateMs (50 s); a HangUp in the meantime terminates the connection by
    // entry name through EndSession.
    std::uint32_t error = charon_.Connect(p, kInitiateMs, &out);
    // After a hang-up the remaining steps are skipped, but the error is still returned and Run
    // then ends without reporting it.
    if (error == 0 && !HungUp(s)) {
      progress(DIAL_DEVICE_CONNECTED, 0);
      progress(DIAL_ALL_DEVICES_CONNECTED, 0);
      progress(DIAL_AUTHENTICATE, 0);
    }
    return error;
  }

  std::uint32_t DialPpp(const std::shared_ptr<Session>& s, const DialRequest& r,
                        const std::string& host, const std::string& psk, DialProgress progress) {
    linux_tools::PppKind kind = s->protocol == Protocol::Pptp   ? linux_tools::PppKind::Pptp
                                : s->protocol == Protocol::L2tp ? linux_tools::PppKind::L2tp
                                                                : linux_tools::PppKind::Sstp;
    // Checks kernel PPP support and the client programs before anything starts; a non-empty key
    // tells the check that a pre-shared key is in use.
    std::uint32_t error = linux_tools::PppUnavailable(kind, !psk.empty());
    if (error) return error;
    // Each entry gets its own subdirectory of the run directory, so entry "Work" uses
    // <runDir>Work/.
    auto link = std::make_unique<linux_tools::PppLink>(runDir_ + r.entryName + "/");
    progress(DIAL_PORT_OPENED, 0);
    progress(DIAL_CONNECT_DEVICE, 0);
    {
      std::lock_guard<std::mutex> hold(s->lock);
      // A hang-up before the link is stored returns 0 without starting anything, and Run then sees
      // hungUp and ends quietly.
      if (s->hungUp) return 0;
    }
    // A raw pointer is kept because ownership moves into the session, where EndSession can reach
    // the link to Stop it while Start is still running on this thread.
    linux_tools::PppLink* raw = link.get();
    {
      std::lock_guard<std::mutex> hold(s->lock);
      s->ppp = std::move(link);
    }
    error = raw->Start(kind, host, r.userName, r.password, programDir_ + "cert/ca.crt");
    if (error == 0) {
      progress(DIAL_DEVICE_CONNECTED, 0);
      progress(DIAL_AUTHENTICATE, 0);
    }
    return error;
  }

  void Watch(const std::shared_ptr<Session>& s) {
    for (;;) {
      {
        std::unique_lock<std::mutex> hold(s->lock);
        // Wakes every kWatchMs (500 ms), or at once on a hang-up; after a timeout it checks
        // charon's state by entry name for IKEv2 and the PPP link otherwise, and stops as soon as
        // the connection is down.
        if (s->wake.wait_for(hold, std::chrono::milliseconds(kWatchMs), [&] { return s->hungUp; }))
          break;
      }
      const bool up = s->protocol == Protocol::Ikev2 ? charon_.Established(s->name)
                                                     : (s->ppp && s->ppp->Up());
      if (!up) break;
    }
  }

  std::string programDir_;
  std::string runDir_;
  Charon charon_;
  // Guards sessions_, lastId_ and presharedKeys_; it is never held while a thread is joined.
  std::mutex lock_;
  std::list<std::shared_ptr<Session>> sessions_;
  std::uintptr_t lastId_ = 0;
  std::map<std::string, std::string> presharedKeys_;
};

}  // namespace

// programDir must end in a separator, because "cert/ca.crt" is appended to it directly.
std::unique_ptr<Dialer> MakeDialer(const std::string& programDir) {
  return std::make_unique<LinuxDialer>(programDir);
}

// Lists the protocols that cannot be dialled here, joined with '|', such as "PPTP|SSTP", and is
// empty when all four can be dialled; IPsec also needs read-write access to /dev/net/tun besides
// charon.
std::string UndialableProtocols() {
  std::string out;
  auto add = [&out](const char* name) {
    if (!out.empty()) out += "|";
    out += name;
  };
  using linux_tools::PppKind;
  if (linux_tools::PppUnavailable(PppKind::Pptp, false)) add("PPTP");
  if (linux_tools::PppUnavailable(PppKind::L2tp, false)) add("L2TP");
  if (!Charon::Installed() || access("/dev/net/tun", R_OK | W_OK) != 0) add("IPSEC");
  if (linux_tools::PppUnavailable(PppKind::Sstp, false)) add("SSTP");
  return out;
}

}  // namespace platform
