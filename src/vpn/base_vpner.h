#pragma once
// The dialer connector (PPTP, L2TP; base of the IKEv2 and SSTP connectors).
// Worker threads reach the current dialer connector through s_pInstance: the
// one constructed or handed out by CreateConnector last.
//
// The dialing itself (phone book, credentials, RasDial and its callback, the
// disconnection watcher) belongs to the dialer back end, which is not part of
// this build yet: DoConnect goes as far as the service check, and with no
// back end no service counts as running, so every attempt ends in
// (2, 3, "str_rasservicefail") — never in a pretended success.
//
// Threads: Connect/Disconnect on the UI thread; ConnectThread, DisconnectThread
// and DoConnect on their own detached threads.
#include <atomic>
#include <cstdint>
#include <string>

#include "vpn/connector.h"

class BaseVpner : public Connector {
 public:
  BaseVpner();

  void Destroy() override;
  void Connect() override;
  void Disconnect() override;

  // Thread bodies; both return 0.
  static int ConnectThread();
  static int DisconnectThread();

  // The whole connection attempt, on the connect thread.
  virtual void DoConnect();
  // Releases the dialer connection, if one is held.
  void HangUp();
  // True when the system service `name` runs (made to run if needed).
  static bool EnsureServiceRunning(const std::string& name);

  static std::atomic<BaseVpner*> s_pInstance;

  std::uintptr_t rasConnection = 0;  // the dialer's connection handle; 0 when none
  std::string entryName;
  // True at creation and again for each established connection; cleared by
  // Disconnect. While set, an ending connection counts as dropped.
  std::atomic<bool> autoReconnect{true};

 protected:
  ~BaseVpner() override;
};
