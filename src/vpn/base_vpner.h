#pragma once
// The dialer connector (PPTP, L2TP; base of the IKEv2 and SSTP connectors).
// An attempt makes sure the services the dialer needs run, copies the
// phone-book template over our phone book and patches the entry it dials,
// sets the L2TP credentials, applies the route set of the route type, dials
// through the system's dialer and turns its progress into notifications.
// Worker threads and the dial progress routine reach the current dialer
// connector through s_pInstance: the one constructed or handed out by
// CreateConnector last.
//
// Threads: Connect/Disconnect on the UI thread. ConnectThread (DoConnect),
// DisconnectThread and WatchDisconnectThread on their own detached threads,
// RasDialCallback on the dialer's thread. The connector owns its Dialer; each
// attempt and each watcher owns the event it waits on and withdraws it before
// returning. Destroy wakes every waiting worker (StopForShutdown) and frees
// the connector only after all its workers have returned; the Dialer goes
// first and ends its own threads.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dialer.h"
#include "vpn/connector.h"

class BaseVpner : public Connector {
 public:
  // With the dialer of this system.
  BaseVpner();
  // With a given dialer (tests).
  explicit BaseVpner(std::unique_ptr<platform::Dialer> dialer);

  void Destroy() override;
  void Connect() override;
  void Disconnect() override;

  // Thread bodies; they work on s_pInstance and return 0.
  static int ConnectThread();
  static int DisconnectThread();
  static int WatchDisconnectThread();
  // The dial progress routine (dialer's thread); nothing when s_pInstance is null.
  static void RasDialCallback(int state, std::uint32_t error);

  // The whole connection attempt, on the connect thread.
  void DoConnect();
  // Copies the template over the phone book and patches the entry for
  // vpnType; *entry gets its name. True when the phone book is ready.
  bool ConfigPhonebook(std::string* entry);
  // Releases the dialer connection, if one is held, and lets it settle.
  void HangUp();
  // True when the system service `name` runs (made to run if needed).
  bool EnsureServiceRunning(const std::string& name);
  // Adds ExeDir/cert/ca.crt to the machine's trusted roots.
  bool ImportCaCertificate();

  // The route sets around a connection; virtual so tests can watch them.
  virtual void AddRoute(int set);
  virtual void DeleteRoute();
  // Points the service host name at the node in the hosts file.
  virtual void SetHostsEntry(const std::string& ip);

  static std::atomic<BaseVpner*> s_pInstance;

  std::atomic<std::uintptr_t> rasConnection{0};  // 0 when none
  std::string entryName;
  // True at creation and again for each established connection; cleared by
  // Disconnect. While set, an ending connection counts as dropped.
  std::atomic<bool> autoReconnect{true};

  // How long DoConnect waits for the dial's outcome, and how often and how
  // far apart EnsureServiceRunning asks whether a started service runs.
  int dialWaitMs = 60000;
  int servicePolls = 60;
  int servicePollMs = 500;

 protected:
  ~BaseVpner() override;
  void StopForShutdown() override;

 private:
  // Sets dialDoneEvent if there is one; false when there is none.
  bool SignalDialDone();
  void DialFailed(const std::string& text);
  void OnDialConnected();

  // Registers `event` (owned by the calling worker, which waits on it) so
  // Destroy can wake it, and publishes it in *slot unless slot is null; false
  // when the connector is closing, and then nothing is registered.
  bool Publish(platform::DialEvent** slot, platform::DialEvent* event);
  // Unregisters `event` and clears *slot if it still holds it: a later
  // attempt's event stays.
  void Withdraw(platform::DialEvent** slot, platform::DialEvent* event);

  // Guards the events below. Each attempt and each watcher owns its own
  // event for its whole run and withdraws it before freeing it: the tail of
  // one attempt may overlap the next, and must neither take nor free the
  // next one's event. The dial routine signals the current attempt's; Destroy
  // signals all.
  std::mutex eventsLock_;
  platform::DialEvent* dialDoneEvent = nullptr;
  std::vector<platform::DialEvent*> waiting_;
  std::atomic<bool> closing_{false};
  // Last, so it goes first: its own threads may still report while it ends,
  // and they must find the rest of the connector intact.
  std::unique_ptr<platform::Dialer> dialer_;
};
