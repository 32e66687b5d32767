/*
 * Supplies what the connection control needs from outside. Connectors come from the registry, and
 * the list of unsupported protocols is asked for once and cached. Time is the wall clock in
 * seconds. Two settings come from the settings store, and log lines go to WriteLog.
 * MakeConnectionSystem returns a new instance each time, and each instance keeps its own cached
 * list.
 */
#include "mainwnd/connection_system.h"

#include <cstdlib>
#include <ctime>

#include "routing/ipsec_policy.h"
#include "settings/setting_store.h"
#include "shell/log.h"
#include "vpn/connector_registry.h"

namespace {

class RealConnectionSystem : public ConnectionSystem {
 public:
  Connector* CreateConnector(int protocolIndex) override { return ::CreateConnector(protocolIndex); }
  std::string UnsupportedProtocols() override {
    // Asking the dialer looks for programs and devices; the answer does not
    // change while the program runs.
    if (!unsupportedKnown_) unsupported_ = ::UnsupportedProtocols();
    unsupportedKnown_ = true;
    return unsupported_;
  }
  std::int64_t Now() override { return static_cast<std::int64_t>(std::time(nullptr)); }
  unsigned Random() override {
    // Reseeding with the current second on every call means that calls within the same second
    // return the same number.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    return static_cast<unsigned>(std::rand());
  }
  bool ReconnectOn() override { return Settings().Reconn(); }
  bool HideOnConnect() override { return Settings().Hide(); }
  void Log(const std::string& line) override { WriteLog(line); }

 private:
  std::string unsupported_;
  bool unsupportedKnown_ = false;
};

}  // namespace

std::unique_ptr<ConnectionSystem> MakeConnectionSystem() {
  return std::make_unique<RealConnectionSystem>();
}
