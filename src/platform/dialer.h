#pragma once
// The system's remote-access dialer and the system pieces around it that the
// dialer connectors need: dialing an entry of a phone-book file with progress
// reports, hanging up, stored entry credentials, error texts, being told when
// a connection ends, the system services the dialer relies on, the trusted
// root certificates, and a message box from a worker thread.
//
// Windows: the remote-access API (RasDialW ...), the service control manager
// and the certificate import wizard. Linux: strongSwan's charon (IKEv2) and
// the pppd-based clients (PPTP, L2TP, SSTP), driven from the same phone-book
// entries. Tests use a scripted fake (tests/vpn/fake_dialer.h).
//
// Threads: one Dialer serves one connector; its calls come from that
// connector's worker threads (connect, disconnect, disconnection watcher) and
// from the dialer's own progress thread. The Dialer is owned by the connector
// and dies with it, after the connector's workers have ended.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// Progress states of a dial, as the dialer reports them.
enum : int {
  DIAL_OPEN_PORT = 0,
  DIAL_PORT_OPENED = 1,
  DIAL_CONNECT_DEVICE = 2,
  DIAL_DEVICE_CONNECTED = 3,
  DIAL_ALL_DEVICES_CONNECTED = 4,
  DIAL_AUTHENTICATE = 5,
  DIAL_CONNECTED = 0x2000,
  DIAL_DISCONNECTED = 0x2001,
};

// Which stored credentials SetEntryCredentials sets.
enum : std::uint32_t {
  CRED_USER_NAME = 0x1,
  CRED_PASSWORD = 0x2,
  CRED_PRESHARED_KEY = 0x10,
};

// The progress routine of a dial: (state, error). Called on a thread of the
// dialer, possibly before Dial has returned; error 0 means progress.
using DialProgress = void (*)(int state, std::uint32_t error);

// One entry to dial. Texts are UTF-8.
struct DialRequest {
  std::string phonebook;    // the phone-book file
  std::string entryName;    // its section
  std::string phoneNumber;  // empty: the entry's own "PhoneNumber"
  std::string userName;
  std::string password;
};

struct EntryCredentials {
  std::uint32_t mask = 0;  // CRED_*
  std::string userName;
  std::string password;  // the password, or the pre-shared key
};

// An auto-reset event, not signalled at first. Any thread may Set it.
class DialEvent {
 public:
  virtual ~DialEvent() = default;
  virtual void Set() = 0;
  // True when signalled within timeoutMs (negative: no limit).
  virtual bool Wait(int timeoutMs) = 0;
};

// A DialEvent kept in the process (a mutex and a condition variable), for
// dialers that need no system event object.
std::unique_ptr<DialEvent> MakeInProcessEvent();

// One system service, opened for query, configuration and start.
class SystemService {
 public:
  virtual ~SystemService() = default;
  // Whether it runs; nullopt when the query failed.
  virtual std::optional<bool> Running() = 0;
  // Makes it start automatically, changing nothing else.
  virtual bool SetAutoStart() = 0;
  // Starts it without arguments.
  virtual bool Start() = 0;
};

class Dialer {
 public:
  virtual ~Dialer() = default;

  // Starts dialing asynchronously. 0 when the dial started, else the
  // system's error number. The dial's handle is stored into *connection as
  // soon as there is one (before any progress report where the system
  // allows), so the progress routine can hang it up. `progress` reports the
  // rest.
  virtual std::uint32_t Dial(const DialRequest& request, DialProgress progress,
                             std::atomic<std::uintptr_t>* connection) = 0;
  // Ends the dial or connection `connection` (non-zero).
  virtual void HangUp(std::uintptr_t connection) = 0;
  // Stores (or, with `clear`, removes) the credentials of an entry.
  virtual std::uint32_t SetEntryCredentials(const std::string& phonebook, const std::string& entry,
                                            const EntryCredentials& credentials, bool clear) = 0;
  // The system's text for a dial error; empty when it has none.
  virtual std::string ErrorText(std::uint32_t error) = 0;

  virtual std::unique_ptr<DialEvent> NewEvent() = 0;
  // Has `event` set once `connection` ends. False when that cannot be arranged.
  virtual bool NotifyOnEnd(std::uintptr_t connection, DialEvent* event) = 0;

  // Null when the service manager or the service cannot be opened.
  virtual std::unique_ptr<SystemService> OpenSystemService(const std::string& name) = 0;
  // Adds a certificate file to the machine's trusted roots without asking.
  virtual bool ImportRootCertificate(const std::string& file) = 0;
  // A message box with no owner, the default caption and an OK button;
  // returns once the user closed it (Linux: the log's stderr line).
  virtual void ShowMessage(const std::string& text) = 0;
  // Pauses the calling worker (the settling time after a hang-up).
  virtual void Pause(int ms) = 0;
};

// The dialer of this system. `programDir` is the program folder (ending in
// the separator); the Linux dialer keeps its charon files below it.
std::unique_ptr<Dialer> MakeDialer(const std::string& programDir);

// The dialer protocols ("PPTP", "L2TP", "IPSEC", "SSTP") this system cannot
// dial, joined by "|"; empty when it can dial all of them.
std::string UndialableProtocols();

}  // namespace platform
