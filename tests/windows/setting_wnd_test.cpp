// The settings window on the headless back end: what each control does to
// the settings store, the template, the system tools (a fake) and its owner
// (a fake main window).
#include <chrono>
#include <functional>
#include <thread>

#include "fakes/fake_machine_store.h"
#include "fakes/fake_process_starter.h"
#include "fakes/fake_system_tools.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "routing/ipsec_policy.h"
#include "settings/setting_store.h"
#include "shell/language.h"
#include "shell/paths.h"
#include "ui/controls/button.h"
#include "ui/core/container.h"
#include "windows/setting_proxy.h"
#include "windows/setting_wnd.h"
#include "windows/window_rules.h"
#include "windows_fixture.h"

namespace {

// Key in the machine store whose ProhibitIpSec value the IPsec tests watch; SetUp creates it in
// the fake store so the window has somewhere to write.
const std::string kRasMan = "SYSTEM\\CurrentControlSet\\Services\\RasMan\\Parameters\\";
const std::string kComment = ";http-proxy [proxy server] [proxy port #]";
// The comment line sits between "dev tun" and "verb 3", so a written proxy line is expected just
// before "verb 3".
const std::string kTemplate = "client\ndev tun\n" + kComment + "\nverb 3\n";

// Builds a .lng file from a [String] section of id=text lines ending in CRLF. The text is
// converted to UTF-16, and each code unit is stored low byte first after the FF FE byte-order
// mark. The adapter-removal rows rely on ids that the English table leaves out.
void WriteLng(const std::string& code, const std::vector<std::pair<std::string, std::string>>& texts) {
  std::string table = "[String]\r\n";
  for (const auto& [id, text] : texts) table += id + "=" + text + "\r\n";
  const std::u16string wide = platform::Utf8ToUtf16(table);
  std::string bytes = "\xFF\xFE";
  for (char16_t c : wide) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  ASSERT_TRUE(platform::WriteFileBytes(LanguageDir() + code + ".lng", bytes));
}

// Stands in for the main window and records each language applied and each sign-in request, so
// tests can check when they happen and how often.
class FakeOwner : public SettingFrameOwner {
 public:
  ui::WindowWnd* SettingParent() override { return nullptr; }
  void ApplyLanguage(const std::string& code) override { applied.push_back(code); }
  void StartRelogin(RefreshRequest request) override { relogins.push_back(std::move(request)); }
  std::vector<std::string> applied;
  std::vector<RefreshRequest> relogins;
};

class SettingWndTest : public WindowsTest {
 protected:
  // Every test starts with English loaded, a fresh template holding the comment line, a fake
  // machine store containing the RasMan key, and a cleared ProxyState, so proxy and registry
  // changes cannot leak from one test into the next.
  void SetUp() override {
    WindowsTest::SetUp();
    WriteLng("eng", {{"normal_opt", "General"}, {"ok", "OK"}, {"cancel", "Cancel"},
                     {"adress_error", "bad server"}, {"port_error", "bad port"},
                     {"l2tp-reboot", "restart?"}, {"str_tap_uninstallok", "adapters removed"},
                     {"str_route_recove_fail", "routes not restored"},
                     {"msg_clear_dns_cache_ok", "dns flushed"},
                     {"msg_clear_dns_cache_failed", "dns not flushed"},
                     {"msg_clear_dns_cache_unavailable", "no dns cache"}});
    WriteLng("chs", {{"normal_opt", "常规"}, {"ok", "确定"}});
    LoadLanguage("eng");
    ASSERT_TRUE(platform::CreateDir(ConfigDir()));
    ASSERT_TRUE(platform::CreateDir(OpenVpnDir()));
    ASSERT_TRUE(platform::WriteFileBytes(TemplatePath(), kTemplate));
    auto machine = std::make_unique<FakeMachineStore>();
    machine_ = machine.get();
    platform::InstallMachineStore(std::move(machine));
    ASSERT_TRUE(platform::CreateMachineKey(kRasMan));
    ProxyState() = {};
  }
  // The fake store and ProxyState are process-wide, so both are removed or cleared again after
  // each test.
  void TearDown() override {
    WindowsTest::TearDown();
    platform::InstallMachineStore(nullptr);
    ProxyState() = {};
  }

  static std::string TemplatePath() { return OpenVpnDir() + "template.ovpn"; }
  static std::string Template() { return platform::ReadFileBytes(TemplatePath()).value_or("?"); }

  // Creates the frame with new; the test never deletes it. The frame is shown and pumped once so
  // its controls exist before any click. Tests never use a returned reference after its window has
  // closed.
  CSettingFrame& Open() {
    auto* f = new CSettingFrame(owner, store);
    EXPECT_TRUE(windows::CreateDialogOver(*f, nullptr));
    f->ShowWindow(true, true);
    drv.Pump();
    return *f;
  }
  // Returns nullptr when the named control is missing or is not an Option, so callers dereference
  // it only for names known to be options.
  ui::Option* Opt(CSettingFrame& f, const char* name) {
    return dynamic_cast<ui::Option*>(drv.Find(f, name));
  }
  // Gives "<missing>" for an absent control, so a failed lookup shows as a text mismatch.
  std::string Text(CSettingFrame& f, const char* name) {
    ui::Control* c = drv.Find(f, name);
    return c ? c->GetText() : "<missing>";
  }
  // The next modal box gets `button` clicked; its message lands in *seen.
  void AnswerBox(const char* button, std::string* seen) {
    // The box is modal, so the click that opens it does not return until the box closes. The
    // answer must therefore be queued with Later before that click, and it runs while the box's
    // loop pumps.
    Later([this, button, seen] {
      ui::WindowWnd* box = drv.FindWindowByClass("PopBox");
      ASSERT_NE(box, nullptr);
      *seen = drv.Find(*box, "text")->GetText();
      EXPECT_TRUE(drv.Click(*box, button));
    });
  }
  // Pumps first so that a close caused by the last click has been handled before looking for the
  // window class.
  bool Closed() {
    drv.Pump();
    return drv.FindWindowByClass("SettingFrame") == nullptr;
  }

  // The store is backed by a file in the temporary directory; tests set its values directly or
  // through LoadFromText.
  SettingStore store{platform::PathToUtf8(std::filesystem::temp_directory_path() / "volan_setting_wnd_unused.ini")};
  FakeOwner owner;
  // Fake system tools: tests set its result fields and read Calls(), a log of each request the
  // window made, such as "autorun on".
  ScopedSystemTools tools;
  FakeMachineStore* machine_ = nullptr;
};

// From 10010, clicking remember gives 00010 and auto gives 11010 with remember kept on. Reconn
// gives 10110, hide gives 10000, and autorun gives 10011 while also logging "autorun on". Each
// option and its label act the same.
TEST_F(SettingWndTest, EachCheckOptionChangesItsSettingAtOnce) {
  // Start state: remember on, auto off, reconn off, hide on, autorun off.
  struct Row {
    const char* click;
    const char* want;  // the flags after the click: remember auto reconn hide autorun
    std::vector<std::string> calls;
  } rows[] = {
      {"remepwdopt", "00010", {}},
      {"remepwdlabel", "00010", {}},
      {"autoopt", "11010", {}},
      {"autolabel", "11010", {}},
      {"reconnopt", "10110", {}},
      {"reconnlabel", "10110", {}},
      {"hideopt", "10000", {}},
      {"hidelabel", "10000", {}},
      {"autorunopt", "10011", {"autorun on"}},
      {"autorunalbel", "10011", {"autorun on"}},
  };
  for (const Row& r : rows) {
    // The store is reset before each row so every click starts from the same five flags.
    store.SetRememberPw(true);
    store.SetAutoLogin(false);
    store.SetReconn(false);
    store.SetHide(true);
    store.SetAutorun(false);
    tools->autorunResult = platform::AutorunResult::Ok;
    // The tools log keeps earlier rows' calls, so only calls made after this point are compared.
    const size_t callsBefore = tools->Calls().size();
    CSettingFrame& f = Open();
    ASSERT_TRUE(drv.Click(f, r.click)) << r.click;
    const std::string flags = std::string(store.RememberPw() ? "1" : "0") + (store.AutoLogin() ? "1" : "0") +
                              (store.Reconn() ? "1" : "0") + (store.Hide() ? "1" : "0") +
                              (store.Autorun() ? "1" : "0");
    EXPECT_EQ(flags, r.want) << r.click;
    // The options show what the store holds.
    EXPECT_EQ(Opt(f, "remepwdopt")->IsSelected(), store.RememberPw()) << r.click;
    EXPECT_EQ(Opt(f, "autoopt")->IsSelected(), store.AutoLogin()) << r.click;
    EXPECT_EQ(Opt(f, "reconnopt")->IsSelected(), store.Reconn()) << r.click;
    EXPECT_EQ(Opt(f, "hideopt")->IsSelected(), store.Hide()) << r.click;
    EXPECT_EQ(Opt(f, "autorunopt")->IsSelected(), store.Autorun()) << r.click;
    const auto calls = tools->Calls();
    EXPECT_EQ(std::vector<std::string>(calls.begin() + callsBefore, calls.end()), r.calls) << r.click;
    // Each row closes its window so the next Open builds a fresh frame from the reset store.
    ASSERT_TRUE(drv.Click(f, "closebtn"));
    EXPECT_TRUE(Closed()) << r.click;
  }
}

// The three clicks share one frame, so each starts from the flags the previous click left: both
// on, then both off, then both on, then both off.
TEST_F(SettingWndTest, RememberAndAutomaticSignInGoTogether) {
  // Remember and auto both on: unticking remember also unticks auto.
  store.SetRememberPw(true);
  store.SetAutoLogin(true);
  CSettingFrame& f = Open();
  ASSERT_TRUE(drv.Click(f, "remepwdopt"));
  EXPECT_FALSE(store.RememberPw());
  EXPECT_FALSE(store.AutoLogin());
  EXPECT_FALSE(Opt(f, "autoopt")->IsSelected());
  // Auto from off (remember off): both on.
  ASSERT_TRUE(drv.Click(f, "autolabel"));
  EXPECT_TRUE(store.RememberPw());
  EXPECT_TRUE(store.AutoLogin());
  EXPECT_TRUE(Opt(f, "remepwdopt")->IsSelected() && Opt(f, "autoopt")->IsSelected());
  // The remember label while on: both off.
  ASSERT_TRUE(drv.Click(f, "remepwdlabel"));
  EXPECT_FALSE(store.RememberPw() || store.AutoLogin());
  EXPECT_FALSE(Opt(f, "remepwdopt")->IsSelected() || Opt(f, "autoopt")->IsSelected());
}

// A failed autorun change shows the fixed message for its result in a box, yet the store still
// records autorun as on.
TEST_F(SettingWndTest, AutorunFailuresShowTheirMessageAndKeepTheChoice) {
  const struct {
    platform::AutorunResult result;
    const char* message;
  } cases[] = {{platform::AutorunResult::OpenFailed, "打开注册表项失败"},
               {platform::AutorunResult::WriteFailed, "写注册表失败"}};
  for (const auto& c : cases) {
    store.SetAutorun(false);
    tools->autorunResult = c.result;
    CSettingFrame& f = Open();
    std::string seen;
    AnswerBox("ok", &seen);
    ASSERT_TRUE(drv.Click(f, "autorunopt"));
    EXPECT_EQ(seen, c.message);
    EXPECT_TRUE(store.Autorun());
    ASSERT_TRUE(drv.Click(f, "closebtn"));
    EXPECT_TRUE(Closed());
  }
}

TEST_F(SettingWndTest, TabsScrollAndTheTimerFollowsTheScroll) {
  CSettingFrame& f = Open();
  auto* area = dynamic_cast<ui::Container*>(drv.Find(f, "area"));
  ASSERT_NE(area, nullptr);
  const struct {
    const char* tab;
    int y;
  } tabs[] = {{"tools_opt", 585}, {"dns_opt", 345}, {"proxy_opt", 170}, {"normal_opt", 0}};
  for (const auto& t : tabs) {
    ASSERT_TRUE(drv.Click(f, t.tab));
    EXPECT_EQ(area->GetScrollPos().cy, t.y) << t.tab << " (the page must be long enough)";
    EXPECT_TRUE(Opt(f, t.tab)->IsSelected()) << t.tab;
  }
  // Scroll by hand; the timer picks the tab.
  const struct {
    int y;
    const char* before;
    const char* after;
  } rows[] = {{200, "normal_opt", "proxy_opt"}, {400, "normal_opt", "dns_opt"},
              {400, "tools_opt", "tools_opt"},  {600, "proxy_opt", "proxy_opt"},
              {100, "dns_opt", "normal_opt"}};
  // Each row sets a starting tab and a scroll position, then fires scroll timer 1 by hand. The
  // outcome depends on both: y=400 moves the selection from normal to dns but leaves tools
  // selected, and y=600 leaves proxy selected.
  for (const auto& r : rows) {
    Opt(f, r.before)->Selected(true);
    area->SetScrollPos({0, r.y});
    ASSERT_TRUE(drv.FireControlTimer(*area, 1)) << "scroll timer 1 is not running";
    EXPECT_TRUE(Opt(f, r.after)->IsSelected()) << "y=" << r.y << " from " << r.before;
  }
}

// A bracketed IPv6 host is written without brackets. A refused server or port shows its message on
// ok, leaves the template unchanged, keeps mode 0 and keeps the window open. An accepted one
// writes the line, sets mode 2 and closes the window.
TEST_F(SettingWndTest, ManualProxyIsCheckedOnOkAndWrittenAfterTheComment) {
  const struct {
    const char* server;
    const char* port;
    const char* box;   // the message shown, or "" for none
    const char* line;  // the template line written, or "" for none
  } cases[] = {
      {"proxy1", "8080", "", "http-proxy proxy1 8080"},
      {"proxy.example.com", "3128", "", "http-proxy proxy.example.com 3128"},
      {"10.0.0.1", "80", "", "http-proxy 10.0.0.1 80"},
      {"[2001:db8::1]", "8080", "", "http-proxy 2001:db8::1 8080"},
      {"", "8080", "bad server", ""},
      {"a b", "8080", "bad server", ""},
      {"evil\nremote x 1", "8080", "bad server", ""},
      {"p\"q", "8080", "bad server", ""},
      {"proxy1", "", "bad port", ""},
      {"proxy1", "80a", "bad port", ""},
      {"proxy1", "0", "bad port", ""},
      {"proxy1", "65536", "bad port", ""},
      {"proxy1", "1\r\nx", "bad port", ""},
  };
  for (const auto& c : cases) {
    // The template and proxy state are reset per row so a row that writes cannot affect the next.
    ASSERT_TRUE(platform::WriteFileBytes(TemplatePath(), kTemplate));
    ProxyState() = {};
    CSettingFrame& f = Open();
    // Clicking the manual label alone selects the manual option and enables the server edit.
    ASSERT_TRUE(drv.Click(f, "setting_lab"));
    EXPECT_TRUE(Opt(f, "setting")->IsSelected());
    EXPECT_TRUE(drv.Find(f, "server_edit")->IsEnabled());
    drv.Find(f, "server_edit")->SetText(c.server);
    drv.Find(f, "port_edit")->SetText(c.port);
    std::string seen;
    // Only rows expecting a box queue an answer; for the others seen stays empty and must equal
    // "".
    if (*c.box) AnswerBox("ok", &seen);
    ASSERT_TRUE(drv.Click(f, "ok"));
    EXPECT_EQ(seen, c.box) << c.server << " " << c.port;
    if (*c.line) {
      EXPECT_EQ(Template(), "client\ndev tun\n" + kComment + "\n" + c.line + "\nverb 3\n");
      EXPECT_EQ(ProxyState().mode, 2);
      EXPECT_TRUE(Closed());
    } else {
      EXPECT_EQ(Template(), kTemplate) << c.server << " " << c.port;
      EXPECT_EQ(ProxyState().mode, 0);
      EXPECT_FALSE(Closed()) << "a refused proxy keeps the window open";
      ASSERT_TRUE(drv.Click(f, "closebtn"));
      EXPECT_TRUE(Closed());
    }
  }
}

// Works through manual, reopen, none, browser and failure cases in order; each part depends on the
// file and ProxyState left by the part before.
TEST_F(SettingWndTest, ProxyModesAndReopening) {
  CSettingFrame& f = Open();
  ASSERT_TRUE(drv.Click(f, "setting"));
  drv.Find(f, "server_edit")->SetText("proxy1");
  drv.Find(f, "port_edit")->SetText("8080");
  ASSERT_TRUE(drv.Click(f, "ok"));
  ASSERT_TRUE(Closed());
  const std::string manual = Template();
  ASSERT_NE(manual, kTemplate);

  // Reopened: the manual proxy shows; a changed port is not re-applied.
  CSettingFrame& g = Open();
  EXPECT_TRUE(Opt(g, "setting")->IsSelected());
  EXPECT_EQ(Text(g, "server_edit"), "proxy1");
  EXPECT_EQ(Text(g, "port_edit"), "8080");
  drv.Find(g, "port_edit")->SetText("9090");
  ASSERT_TRUE(drv.Click(g, "ok"));
  ASSERT_TRUE(Closed());
  EXPECT_EQ(Template(), manual);

  // No proxy applies at once and removes the line.
  CSettingFrame& h = Open();
  ASSERT_TRUE(drv.Click(h, "noproxy_lab"));
  EXPECT_EQ(Template(), kTemplate);
  EXPECT_FALSE(drv.Find(h, "server_edit")->IsEnabled());
  EXPECT_EQ(ProxyState().mode, 0);
  // The browser's proxy (none found at start here): mode 1, no line.
  ASSERT_TRUE(drv.Click(h, "autosetting"));
  EXPECT_EQ(ProxyState().mode, 1);
  EXPECT_EQ(Template(), kTemplate);
  ASSERT_TRUE(drv.Click(h, "closebtn"));
  ASSERT_TRUE(Closed());

  // A missing template: its message, the mode is taken anyway.
  std::filesystem::remove(platform::U8Path(TemplatePath()));
  CSettingFrame& k = Open();
  // The browser mode chosen in the previous frame is read back from ProxyState even though the
  // template file is gone.
  EXPECT_TRUE(Opt(k, "autosetting")->IsSelected());
  std::string seen;
  AnswerBox("ok", &seen);
  ASSERT_TRUE(drv.Click(k, "noproxy"));
  EXPECT_EQ(seen, "openvpn配置文件缺失,请联系客服人员");
  EXPECT_EQ(ProxyState().mode, 0);
  // One without the comment line.
  ASSERT_TRUE(platform::WriteFileBytes(TemplatePath(), "client\n"));
  // seen is reused from the missing-file box, so the next check sees only the newer message.
  AnswerBox("ok", &seen);
  ASSERT_TRUE(drv.Click(k, "autosetting_lab"));
  EXPECT_EQ(seen, "配置文件不完整，请联系客服人员");
  EXPECT_EQ(Template(), "client\n");
}

// Picking Chinese changes only the option until ok. Ok then applies it through the owner once and
// starts one sign-in with the same url and body that MakeRefreshRequest builds. It also saves the
// code to the store and to config.ini.
TEST_F(SettingWndTest, LanguageSwitchRelabelsAndSignsInAgainOnOk) {
  CSettingFrame& f = Open();
  EXPECT_TRUE(Opt(f, "engopt")->IsSelected());
  EXPECT_EQ(Text(f, "normal_opt"), "General");
  ASSERT_TRUE(drv.Click(f, "chslabel"));
  EXPECT_TRUE(Opt(f, "chsopt")->IsSelected());
  EXPECT_TRUE(owner.applied.empty()) << "the language waits for ok";
  ASSERT_TRUE(drv.Click(f, "ok"));
  EXPECT_EQ(owner.applied, std::vector<std::string>{"chs"});
  ASSERT_EQ(owner.relogins.size(), 1u);
  const std::optional<RefreshRequest> expected = MakeRefreshRequest();
  ASSERT_TRUE(expected);
  EXPECT_EQ(owner.relogins[0].body, expected->body);
  EXPECT_EQ(owner.relogins[0].url, expected->url);
  EXPECT_EQ(store.Language(), "chs");
  EXPECT_EQ(platform::IniReadString(ConfigDir() + "config.ini", "Setting", "language", ""), "chs");
  EXPECT_EQ(CurrentLanguage(), "chs");
  EXPECT_TRUE(Closed());

  // Reopened in Chinese: labels in Chinese; ok without a change signs in no more.
  CSettingFrame& g = Open();
  // The language now comes from the Chinese table. Ok with the language unchanged starts no
  // further sign-in, so the count stays at one.
  EXPECT_TRUE(Opt(g, "chsopt")->IsSelected());
  EXPECT_EQ(Text(g, "normal_opt"), "常规");
  ASSERT_TRUE(drv.Click(g, "ok"));
  EXPECT_EQ(owner.relogins.size(), 1u);
  EXPECT_TRUE(Closed());
}

// Runs once answering cancel and once answering ok. The label clears IpsecAllowed at once, while
// ProhibitIpSec appears only on ok. Ok then asks about a restart, and only the ok answer adds a
// tools call, exactly one, "restart".
TEST_F(SettingWndTest, IpsecChangeIsWrittenOnOkAndOffersARestart) {
  for (const char* answer : {"cancel", "ok"}) {
    IpsecAllowed = true;
    // Removing the value first gives each round the same starting registry.
    machine_->keys[kRasMan].erase("ProhibitIpSec");
    CSettingFrame& f = Open();
    EXPECT_TRUE(Opt(f, "l2tpopt")->IsSelected());
    ASSERT_TRUE(drv.Click(f, "l2tplabel"));
    EXPECT_FALSE(IpsecAllowed);
    EXPECT_EQ(machine_->keys[kRasMan].count("ProhibitIpSec"), 0u) << "written only on ok";
    std::string seen;
    AnswerBox(answer, &seen);
    const size_t before = tools->Calls().size();
    ASSERT_TRUE(drv.Click(f, "ok"));
    EXPECT_EQ(seen, "restart?");
    EXPECT_FALSE(IsIpSecAllowed());
    EXPECT_EQ(tools->Calls().size() - before, std::string(answer) == "ok" ? 1u : 0u) << answer;
    if (std::string(answer) == "ok") {
      EXPECT_EQ(tools->Calls().back(), "restart");
    }
    EXPECT_TRUE(Closed());
  }
  // IpsecAllowed is a global, so it is put back for later tests.
  IpsecAllowed = true;
}

// Reset turns remember, hide and reconn on and turns auto and autorun off, with one "autorun off"
// call. It writes IPsec off at once, selects no proxy and saves the system language. Manual proxy
// is picked first, so the reset has to move the selection back. The window stays open.
TEST_F(SettingWndTest, ResetRestoresDefaultsAndStaysOpen) {
  store.SetRememberPw(false);
  store.SetAutoLogin(true);
  store.SetHide(false);
  store.SetReconn(false);
  store.SetAutorun(true);
  CSettingFrame& f = Open();
  ASSERT_TRUE(drv.Click(f, "setting"));
  ASSERT_TRUE(drv.Click(f, "reset"));
  EXPECT_TRUE(store.RememberPw() && !store.AutoLogin() && store.Hide() && store.Reconn());
  EXPECT_FALSE(store.Autorun());
  EXPECT_EQ(tools->Calls(), std::vector<std::string>{"autorun off"});
  EXPECT_FALSE(IpsecAllowed);
  EXPECT_FALSE(IsIpSecAllowed()) << "written at once";
  EXPECT_TRUE(Opt(f, "noproxy")->IsSelected());
  EXPECT_FALSE(Opt(f, "autorunopt")->IsSelected());
  EXPECT_TRUE(Opt(f, "hideopt")->IsSelected());
  EXPECT_EQ(platform::IniReadString(ConfigDir() + "config.ini", "Setting", "language", ""),
            GetSystemLanguage());
  EXPECT_FALSE(Closed());
  IpsecAllowed = true;
}

// ScopedProcessStarter keeps the route tool from starting, so the route button reports failure in
// the status text.
TEST_F(SettingWndTest, RepairToolsCallTheSystemAndReport) {
  ScopedProcessStarter starter;  // the route tool does not start
  CSettingFrame& f = Open();
  ASSERT_TRUE(drv.Click(f, "tools_opt"));
  ASSERT_TRUE(drv.Click(f, "hostsbtn"));
  EXPECT_EQ(tools->Calls().back(), "open hosts");

  const struct {
    platform::DnsFlushResult result;
    const char* message;
  } flushes[] = {{platform::DnsFlushResult::Started, "dns flushed"},
                 {platform::DnsFlushResult::Failed, "dns not flushed"},
                 {platform::DnsFlushResult::Unavailable, "no dns cache"}};
  // Each DNS flush result shows its own box message and logs a "flush dns" call.
  for (const auto& c : flushes) {
    tools->flushResult = c.result;
    std::string seen;
    AnswerBox("ok", &seen);
    ASSERT_TRUE(drv.Click(f, "cleardnsbtn"));
    EXPECT_EQ(seen, c.message);
    EXPECT_EQ(tools->Calls().back(), "flush dns");
  }

  ASSERT_TRUE(drv.Click(f, "recove_route_btn"));
  EXPECT_EQ(Text(f, "status"), "routes not restored");

  const struct {
    platform::AdapterRemoval result;
    const char* status;
  } removals[] = {{platform::AdapterRemoval::Removed, "adapters removed"},
                  {platform::AdapterRemoval::NoneRemoved, "str_tap_uninstall"},
                  {platform::AdapterRemoval::Failed, "str_tap_uninstallfailed"}};
  // Adapter removal reports back later, so the status is polled with pumping for up to five
  // seconds. The NoneRemoved and Failed rows expect raw ids because the English table written in
  // SetUp has no entries for them.
  for (const auto& c : removals) {
    // Clearing the status first keeps a previous row's text from satisfying the wait.
    drv.Find(f, "status")->SetText("");
    tools->removalResult = c.result;
    ASSERT_TRUE(drv.Click(f, "uninstall_openvpn_btn"));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Text(f, "status") != c.status && std::chrono::steady_clock::now() < end) {
      drv.Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(Text(f, "status"), c.status);
    EXPECT_EQ(tools->Calls().back(), "remove adapters in " + OpenVpnDir());
  }
  ASSERT_TRUE(drv.Click(f, "closebtn"));
  EXPECT_TRUE(Closed());
}

// Removal is started and the window closed before the report can arrive. The sleep gives the work
// time to finish, and the pump delivers anything pending, which must not reach the closed frame.
TEST_F(SettingWndTest, AdapterReportAfterTheWindowClosedIsDropped) {
  tools->removalResult = platform::AdapterRemoval::Removed;
  CSettingFrame& f = Open();
  ASSERT_TRUE(drv.Click(f, "tools_opt"));
  ASSERT_TRUE(drv.Click(f, "uninstall_openvpn_btn"));
  ASSERT_TRUE(drv.Click(f, "closebtn"));
  EXPECT_TRUE(Closed());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  drv.Pump();  // nothing reaches a deleted window (ASan would tell)
}

// defaultdns is split on commas into one visible row per field, empty fields included. "a,,b,"
// gives a, empty, b, empty, and an empty value gives one empty row. Quotes and markup-like text
// stay inside a single row's text. The user DNS option is disabled in every case.
TEST_F(SettingWndTest, DnsServersOneRowEach) {
  const struct {
    const char* defaultdns;
    std::vector<std::string> rows;
  } cases[] = {
      {"8.8.8.8,1.1.1.1", {"8.8.8.8", "1.1.1.1"}},
      {"", {""}},
      {"a,,b,", {"a", "", "b", ""}},
      {"x\" visible=\"false", {"x\" visible=\"false"}},
  };
  for (const auto& c : cases) {
    store.LoadFromText(std::string("[Setting]\r\ndefaultdns=") + c.defaultdns + "\r\n");
    CSettingFrame& f = Open();
    auto* list = dynamic_cast<ui::Container*>(drv.Find(f, "layoutDefaultDns"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), static_cast<int>(c.rows.size())) << c.defaultdns;
    for (size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(list->GetItemAt(static_cast<int>(i))->GetText(), c.rows[i]);
      EXPECT_TRUE(list->GetItemAt(static_cast<int>(i))->IsVisible());
    }
    EXPECT_FALSE(drv.Find(f, "optUserDnsSetting")->IsEnabled());
    ASSERT_TRUE(drv.Click(f, "closebtn"));
    EXPECT_TRUE(Closed());
  }
}

// Run shows the frame modally; the queued Escape press closes it, and Run returns 1.
TEST_F(SettingWndTest, EscapeClosesAndRunReturnsOne) {
  Later([this] {
    ui::WindowWnd* w = drv.FindWindowByClass("SettingFrame");
    ASSERT_NE(w, nullptr);
    drv.PressKey(*w, ui::UIVK_ESCAPE);
  });
  EXPECT_EQ(CSettingFrame::Run(owner, store), 1);
  EXPECT_TRUE(Closed());
}

}  // namespace
