#pragma once
// What the connection control needs from outside the window: the connectors,
// which protocols this machine can dial, time and chance, two settings and
// the log. The real one (MakeConnectionSystem) uses the connector registry,
// the platform and the settings store; tests use a fake.
//
// Threads: UI thread only (the control calls it from its UI-thread
// operations).
#include <cstdint>
#include <memory>
#include <string>

class Connector;

class ConnectionSystem {
 public:
  virtual ~ConnectionSystem() = default;
  // The connector of a protocol number (0..7), or null. Owned by the
  // registry, which keeps it until the process ends.
  virtual Connector* CreateConnector(int protocolIndex) = 0;
  // Protocol names this machine cannot use, joined by "|" ("IPSEC|SSTP" on
  // old Windows, plus those the dialer cannot dial here).
  virtual std::string UnsupportedProtocols() = 0;
  // Seconds since 1970.
  virtual std::int64_t Now() = 0;
  // A pseudo-random number for the port of a range (srand(time) then rand).
  virtual unsigned Random() = 0;
  // The "reconn" and "hide" settings.
  virtual bool ReconnectOn() = 0;
  virtual bool HideOnConnect() = 0;
  virtual void Log(const std::string& line) = 0;
};

// The program's own: registry connectors, UnsupportedProtocols of this
// system (asked once, then kept), the settings store, WriteLog.
std::unique_ptr<ConnectionSystem> MakeConnectionSystem();
