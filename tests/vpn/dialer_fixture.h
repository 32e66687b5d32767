#pragma once
// A program folder for the dialer connectors (config/template.dll,
// config/service.ini, a language file) and connectors on a scripted dialer
// that also record their route runs and hosts entries into the dialer's call
// record, so one list shows the order of everything. Test thread.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "connector_events.h"
#include "routing/ipsec_policy.h"
#include "routing/temp_tree.h"
#include "settings/setting_store.h"
#include "shell/language.h"
#include "vpn/base_vpner.h"
#include "vpn/fake_dialer.h"
#include "vpn/ipsec_vpner.h"
#include "vpn/sstp_vpner.h"

inline constexpr char kHostName[] = "vpn.volan.example";

// Every entry already holds both keys the connector writes, so a patched
// phone book differs from the template in exactly those lines.
inline std::string TemplateText() {
  std::string text;
  for (const char* entry : {"volanacc-pptp", "volanacc-l2tp", "volanacc-ikev2", "volanacc-sstp"}) {
    text += std::string("[") + entry + "]\r\nEncoding=1\r\nType=2\r\nPhoneNumber=\r\n"
            "IpDnsAddress=0.0.0.0\r\nDEVICE=vpn\r\n";
  }
  return text;
}

// Route runs and hosts entries go into the dialer's record.
template <class Base>
class Recorded : public Base {
 public:
  template <class... A>
  Recorded(FakeDialer* fake, A&&... args) : Base(std::forward<A>(args)...), fake_(fake) {}
  void AddRoute(int set) override { fake_->Record("route add" + std::to_string(set)); }
  void DeleteRoute() override { fake_->Record("route delete"); }
  void SetHostsEntry(const std::string& ip) override { fake_->Record("hosts " + ip); }

 private:
  FakeDialer* fake_;
};

class DialerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.Write("config/template.dll", TemplateText());
    tree_.Write("config/service.ini", std::string("[Service]\r\nhost_name=") + kHostName + "\r\n");
    tree_.Write("language/eng.lng",
                "[String]\r\nstr_call_failed=Call failed\r\nstr_ping_timeout=, no answer in time\r\n");
    LoadLanguage("eng");
    Settings().SetUsername("alice");
    Settings().SetPassword("pw-s3cret");
    Settings().SetUseDns("false");
    IpsecAllowed = true;
  }
  void TearDown() override {
    DestroyBounded();
    IpsecAllowed = true;
  }

  // Destroy waits for the connector's workers without a limit; a worker that
  // never ends would hang the whole run. Bounded here: the run stops with a
  // message instead.
  void DestroyBounded() {
    if (!c_) return;
    BaseVpner* c = std::exchange(c_, nullptr);
    std::packaged_task<void()> destroy([c] { c->Destroy(); });
    std::future<void> done = destroy.get_future();
    std::thread(std::move(destroy)).detach();
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      std::fprintf(stderr, "FATAL: a connector worker did not end within 20 s of Destroy\n");
      std::fflush(stderr);
      std::abort();
    }
  }

  // A connector of `vpnType` on a fresh fake dialer; it stays current until
  // the test ends.
  BaseVpner* Make(int vpnType, int routeType = 2, const std::string& ip = "10.0.0.7") {
    DestroyBounded();
    auto fake = std::make_unique<FakeDialer>();
    fake_ = fake.get();
    if (vpnType == VPN_IPSEC)
      c_ = new Recorded<IpsecVpner>(fake_, true, std::move(fake));
    else if (vpnType == VPN_SSTP)
      c_ = new Recorded<SstpVpner>(fake_, true, std::move(fake));
    else
      c_ = new Recorded<BaseVpner>(fake_, std::move(fake));
    c_->Attach(&log_);
    c_->SetServer(routeType, vpnType, ip, "0");
    c_->servicePollMs = 1;
    return c_;
  }

  std::string Book() const { return tree_.Read("config/zepraacc.dll"); }
  std::string Log() const { return tree_.Read("Zepra.log"); }

  TempTree tree_;
  EventLog log_;
  BaseVpner* c_ = nullptr;
  FakeDialer* fake_ = nullptr;
};

// The calls of `calls` that start with one of `prefixes`.
inline std::vector<std::string> Only(const std::vector<std::string>& calls,
                                     std::initializer_list<const char*> prefixes) {
  std::vector<std::string> out;
  for (const std::string& c : calls)
    for (const char* p : prefixes)
      if (c.rfind(p, 0) == 0) {
        out.push_back(c);
        break;
      }
  return out;
}

template <class Pred>
bool Eventually(Pred p, int ms = 5000) {
  for (int i = 0; i < ms / 5; ++i) {
    if (p()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return p();
}
