// The OpenVPN connector's event sequences, against a scripted host.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fake_openvpn_host.h"
#include "platform/fs.h"
#include "settings/setting_store.h"
#include "shell/log.h"
#include "shell/paths.h"
#include "temp_dir.h"
#include "vpn/open_vpner.h"
#include "connector_events.h"

namespace {


// Records (state, event, text) as an observer sees them.
class Recorder : public StateObserver {
 public:
  // Called on every report of the subject; the state, event and text are read at that moment, so
  // the list keeps the exact order the observers saw.
  void Update(StateSubject* subject) override {
    auto* c = static_cast<Connector*>(subject);
    events.push_back({c->state, c->event, c->text});
  }
  std::vector<Ev> events;
};

// The final failure when no adapter can be had. It differs from the progress report with the same
// text that AdapterCheck expects at state 1.
const Ev kTapFailed{2, 3, "str_tap_failed"};

const char* const kUserPrompt = "Enter Auth Username:";
const char* const kPasswordPrompt = "Enter Auth Password:";
// The timestamp in front shows that completion is found inside a line, not only at its start.
const char* const kDone = "2026-01-01 Initialization Sequence Completed\n";

class OpenVpnerTest : public ::testing::Test {
 protected:
  // Paths are rooted in the temporary folder, so openvpn.log, client.ovpn and the program log of
  // each test land there and start empty.
  void SetUp() override {
    InitPathsFrom(dir_.File("volan"));
    ResetLog();
    ASSERT_TRUE(platform::CreateDir(dir_.File("openvpn")));
    WriteTemplate("remote {ip} {port}\nproto {proto_name}\n");
    Settings().SetUsername("alice");
    Settings().SetPassword("pw-s3cret");
    auto host = std::make_unique<FakeOpenVpnHost>();
    host_ = host.get();
    // The OpenVpner takes ownership of the host; host_ is a raw pointer that stays valid until
    // Destroy.
    vpner_ = new OpenVpner(std::move(host));
    vpner_->Attach(&recorder_);
    // Route type 4 applies no route set (see RouteSetsByRouteType), and vpn type 2 writes a udp
    // config (see ClientConfigFromTheTemplate).
    vpner_->SetServer(4, 2, "10.8.0.1", "1194");
  }
  void TearDown() override {
    if (vpner_) vpner_->Destroy();
  }

  void WriteTemplate(const std::string& text) {
    ASSERT_TRUE(platform::WriteFileBytes(dir_.File("openvpn/template.ovpn"), text));
  }
  // The prompts, answered, then the given output.
  void Script(std::vector<FakeStep> after) {
    // Every scripted attempt opens with both prompts, so the connector has answered the
    // credentials before the case's own output is read.
    host_->script = {{kUserPrompt, {}}, {kPasswordPrompt, {}}};
    host_->script.insert(host_->script.end(), after.begin(), after.end());
  }
  static FakeStep Out(const std::string& text) { return {text, {}}; }
  // The disconnect body runs synchronously on the reading thread, between two pieces of output, as
  // a user's Disconnect arriving at that point.
  static FakeStep UserDisconnects() { return {"", [] { OpenVpner::OpenVpnDisconnectThread(); }}; }

  // The static thread body works on OpenVpner::s_pInstance, so one whole attempt runs on the test
  // thread and returns when the scripted output ends.
  void RunAttempt() { OpenVpner::OpenVpnConnectThread(); }
  std::string ReadFile(const std::string& name) {
    return platform::ReadFileBytes(dir_.File(name)).value_or("<missing>");
  }
  std::string ProgramLog() { return platform::ReadFileBytes(LogFile()).value_or("<missing>"); }
  bool Called(const std::string& call) const {
    return std::find(host_->calls.begin(), host_->calls.end(), call) != host_->calls.end();
  }

  TempDir dir_;
  FakeOpenVpnHost* host_ = nullptr;
  OpenVpner* vpner_ = nullptr;
  Recorder recorder_;
};

TEST_F(OpenVpnerTest, EventSequencesByOutput) {
  // Each case gives the output pieces, the expected reports and whether OpenVPN was signalled. In
  // "error line before completing", "Options error" holds "error", so the host is signalled; the
  // output ends before completion, so the attempt fails. When completion and an error come in one
  // piece, completion wins and nothing is signalled.
  const struct {
    const char* name;
    std::vector<FakeStep> output;
    std::vector<Ev> events;
    bool signalled;
  } cases[] = {
      {"completed start, then OpenVPN ends by itself",
       {Out("line one\n"), Out(kDone), Out("Connection reset\n")},
       {kConnecting, kConnected, kDropped}, false},
      {"user disconnect", {Out(kDone), UserDisconnects(), Out("SIGTERM received\n")},
       {kConnecting, kConnected, kDisconnecting, kUserEnded}, true},
      {"ends before completing (wrong password)",
       {Out("AUTH: Received control message: AUTH_FAILED\n")}, {kConnecting, kFailed}, false},
      {"error line before completing", {Out("Options error: bad\n"), Out("Exiting\n")},
       {kConnecting, kFailed}, true},
      {"Error line after completing", {Out(kDone), Out("TLS Error: oops\n")},
       {kConnecting, kConnected, kDropped}, true},
      {"completion and error in one piece count as connected",
       {Out(std::string("an error here ") + kDone)}, {kConnecting, kConnected, kDropped}, false},
      {"completion split across two reads",
       {Out("Initialization Seq"), Out("uence Completed\n")},
       {kConnecting, kConnected, kDropped}, false},
      {"user disconnect while still connecting", {UserDisconnects(), Out("SIGTERM\n")},
       {kConnecting, kDisconnecting, kUserEnded}, true},
  };
  // Events and calls are cleared per case. ConnectMark and inactivityCount must be back at their
  // starting values after every attempt, so no case leaks into the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    recorder_.events.clear();
    host_->calls.clear();
    Script(c.output);
    RunAttempt();
    EXPECT_EQ(recorder_.events, c.events);
    EXPECT_EQ(Called("signal"), c.signalled);
    EXPECT_EQ(vpner_->ConnectMark(), "");
    EXPECT_EQ(vpner_->inactivityCount, 0);
  }
}

TEST_F(OpenVpnerTest, ThreeInactivityTimeoutsStopOpenVpnTwoDoNot) {
  const std::string timeout = "Inactivity timeout (--ping-restart), restarting\n";
  // Timeouts are counted only after completion. With 3 reports the count reaches 3 and OpenVPN is
  // signalled; with 1 or 2 it is not, and the attempt still ends as a drop once the output runs
  // out.
  for (int reports : {1, 2, 3}) {
    SCOPED_TRACE(reports);
    recorder_.events.clear();
    host_->calls.clear();
    std::vector<FakeStep> out{Out(kDone)};
    for (int i = 0; i < reports; ++i) out.push_back(Out(timeout));
    // The check runs on the reading thread after the last timeout and before the end, while the
    // count is still live.
    out.push_back({"", [&, reports] { EXPECT_EQ(vpner_->inactivityCount, reports); }});
    Script(out);
    RunAttempt();
    EXPECT_EQ(Called("signal"), reports == 3);
    EXPECT_EQ(recorder_.events, (std::vector<Ev>{kConnecting, kConnected, kDropped}));
  }
}

// Lines of the packaged OpenVPN 2.6.14, collected in the lab: a pushed route
// the client already has, a refusing or silent node, an untrusted server, no
// tun device, a bad option. On Linux only the fatal ones stop a tunnel; the
// Windows rule (any "error") stays.
TEST_F(OpenVpnerTest, WhichOutputLinesStopOpenVpn) {
  const struct {
    const char* line;
    bool linuxStops;
  } cases[] = {
      {"2026-12-13 04:12:46 sitnl_send: rtnl: generic error (-17): File exists\n", false},
      {"2026-12-13 04:12:46 NOTE: Linux route add command failed because route exists\n", false},
      {"2026-12-13 04:15:05 read UDPv4 [ECONNREFUSED]: Connection refused (fd=3,code=111)\n",
       false},
      {"2026-12-13 04:13:44 TCP: connect to [AF_INET]10.211.0.1:11999 failed: Connection "
       "refused\n",
       false},
      {"2026-12-13 04:17:05 event_wait : Interrupted system call (fd=-1,code=4)\n", false},
      {"2026-12-13 04:16:19 TLS Error: TLS key negotiation failed to occur within 30 seconds "
       "(check your network connectivity)\n",
       true},
      {"2026-12-13 04:14:06 TLS Error: TLS handshake failed\n", true},
      {"2026-12-13 04:14:06 VERIFY ERROR: depth=1, error=self-signed certificate in certificate "
       "chain: CN=ca, serial=576803796512475272029790024277864937811658782328\n",
       true},
      {"2026-12-13 04:13:12 ERROR: Cannot open TUN/TAP dev /nonexistent/tun: No such file or "
       "directory (errno=2)\n",
       true},
      {"Options error: Unrecognized option or missing or extra parameter(s) in [CMD-LINE]:1: "
       "bogus-option (2.6.14)\n",
       true},
      {"2026-12-13 04:19:54 Exiting due to fatal error\n", true},
  };
  // Every line is run under both rules. Under the Windows rule the expectation comes from whether
  // "error" or "Error" appears. The "ERROR: Cannot open TUN/TAP" line holds neither, since its
  // "errno" does not match, so only the Linux table stops it. The "generic error (-17)" line stops
  // only under the Windows rule.
  for (bool errorWord : {false, true}) {
    host_->errorWord = errorWord;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(errorWord ? "windows rule: " : "linux table: ") + c.line);
      host_->calls.clear();
      recorder_.events.clear();
      Script({Out(kDone), Out(c.line)});
      RunAttempt();
      const std::string text = c.line;
      const bool hasErrorWord =
          text.find("error") != std::string::npos || text.find("Error") != std::string::npos;
      EXPECT_EQ(Called("signal"), errorWord ? hasErrorWord : c.linuxStops);
      // The output always completes and then runs out, so the reports are the same whether or not
      // the line signalled.
      EXPECT_EQ(recorder_.events, (std::vector<Ev>{kConnecting, kConnected, kDropped}));
    }
  }
}

// A node that drops the packets: OpenVPN would go on for minutes. The
// attempt is stopped at its limit and fails; a completed start is never cut.
TEST_F(OpenVpnerTest, AnAttemptThatNeverCompletesIsStoppedAtItsLimit) {
  // The limit is cut to 300 ms. The scripted step below holds the reader, for up to 2000 × 5 ms,
  // until a signal appears, so the signal can only come from the limit and not from output.
  vpner_->attemptLimit = std::chrono::milliseconds(300);
  FakeOpenVpnHost* host = host_;
  auto waitForStop = [host] {
    for (int i = 0; i < 2000; ++i) {
      {
        std::lock_guard<std::mutex> hold(host->lock);
        if (std::find(host->calls.begin(), host->calls.end(), "signal") != host->calls.end())
          return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  Script({Out("Attempting to establish TCP connection with [AF_INET]10.9.9.9:443\n"),
          {"", waitForStop}, Out("SIGTERM received\n")});
  const auto t0 = std::chrono::steady_clock::now();
  RunAttempt();
  // Well under the wait's own bound, which shows the stop came from the limit.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  EXPECT_TRUE(Called("signal"));
  EXPECT_EQ(recorder_.events, (std::vector<Ev>{kConnecting, kFailed}));
  EXPECT_NE(ProgramLog().find("OVPN连接超时"), std::string::npos);

  host_->calls.clear();
  recorder_.events.clear();
  // After completion the reader stalls for 700 ms, past the 300 ms limit; no signal must follow,
  // because a completed start is never cut.
  Script({Out(kDone), {"", [] { std::this_thread::sleep_for(std::chrono::milliseconds(700)); }}});
  RunAttempt();
  EXPECT_FALSE(Called("signal"));
  EXPECT_EQ(recorder_.events, (std::vector<Ev>{kConnecting, kConnected, kDropped}));
}

// Two timeouts before completion and two after. Completion resets the count, so it never reaches
// three and nothing is signalled.
TEST_F(OpenVpnerTest, CompletionResetsTheInactivityCount) {
  const std::string timeout = "Inactivity timeout\n";
  Script({Out(timeout), Out(timeout), Out(kDone), Out(timeout), Out(timeout)});
  RunAttempt();
  EXPECT_FALSE(Called("signal"));
}

TEST_F(OpenVpnerTest, PromptsAreAnsweredFromTheSettingsAndNeverLogged) {
  Script({Out("before\n"), Out(kDone)});
  RunAttempt();
  // Order of the host calls: the adapter lookup, the start, the user name, the password through
  // AnswerSecret, closing the input once both are answered, then the end of output and the child's
  // destruction.
  const std::vector<std::string> expected{"find",     "start",      "answer alice\r\n",
                                          "secret pw-s3cret\r\n", "close-input", "ended",
                                          "collected"};
  EXPECT_EQ(host_->calls, expected);
  const std::string log = ReadFile("openvpn.log");
  // The log holds the header and the output without the prompts.
  EXPECT_EQ(log, std::string("Openvpn Connect...before\n") + kDone);
  EXPECT_EQ(log.find("pw-s3cret"), std::string::npos);
  EXPECT_EQ(log.find("Enter Auth"), std::string::npos);
}

// A prompt split across pieces must still be answered and kept out of the log. In the third case
// "Ente" is held back until "r here\n" shows it is no prompt, and the trailing "last E" is written
// out when the output ends.
TEST_F(OpenVpnerTest, PromptsInPiecesAreAnsweredAndKeptOutOfTheLog) {
  const struct {
    const char* name;
    std::vector<FakeStep> output;
    std::string log;
  } cases[] = {
      {"prompts split",
       {Out("start\nEnter Auth User"), Out("name:"), Out("Enter Auth Pass"), Out("word:"),
        Out(kDone)},
       std::string("start\n") + kDone},
      {"prompt byte by byte",
       {Out("E"), Out("n"), Out("ter Auth Username:"), Out("Enter Auth Password:"), Out(kDone)},
       kDone},
      {"a line ending like a prompt's start is logged once it is clear",
       {Out("Enter Auth Username:"), Out("Enter Auth Password:"), Out("Ente"), Out("r here\n"),
        Out("last E")},
       "Enter here\nlast E"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host_->calls.clear();
    host_->script = c.output;
    RunAttempt();
    EXPECT_TRUE(Called("answer alice\r\n"));
    EXPECT_TRUE(Called("secret pw-s3cret\r\n"));
    EXPECT_EQ(ReadFile("openvpn.log"), "Openvpn Connect..." + c.log);
  }
}

// Both prompts in one piece: only the user name is answered, so the password is never sent and the
// input stays open.
TEST_F(OpenVpnerTest, BothPromptsInOnePieceAnswerOnlyTheUserName) {
  host_->script = {Out(std::string(kUserPrompt) + kPasswordPrompt)};
  RunAttempt();
  EXPECT_TRUE(Called("answer alice\r\n"));
  EXPECT_FALSE(Called("secret pw-s3cret\r\n"));
  EXPECT_FALSE(Called("close-input"));
}

TEST_F(OpenVpnerTest, LogStartsAfreshAtEveryStart) {
  Script({Out("first run\n")});
  RunAttempt();
  Script({Out("second run\n")});
  RunAttempt();
  // Only the second run remains, so the log is truncated at each start.
  EXPECT_EQ(ReadFile("openvpn.log"), "Openvpn Connect...second run\n");
}

TEST_F(OpenVpnerTest, FailedStartIsReportedAndLogged) {
  // StartOpenVpn returns no child, so the attempt fails without reading any output and leaves a
  // line in the program log.
  host_->starts = false;
  RunAttempt();
  EXPECT_EQ(recorder_.events, (std::vector<Ev>{kConnecting, kFailed}));
  EXPECT_NE(ProgramLog().find("创建进程出错"), std::string::npos);
}

TEST_F(OpenVpnerTest, OutcomesAreLogged) {
  const struct {
    std::vector<FakeStep> output;
    const char* line;
  } cases[] = {
      {{Out(kDone)}, "OVPN异常断开"},
      {{Out(kDone), UserDisconnects()}, "OVPN手动断开"},
      {{Out("bye\n")}, "OVPN连接失败"},
  };
  for (const auto& c : cases) {
    // The program log is reset for each case, so a line left by an earlier case cannot match.
    ResetLog();
    Script(c.output);
    RunAttempt();
    EXPECT_NE(ProgramLog().find(c.line), std::string::npos) << c.line;
  }
}

// Nothing runs that could end and report it, so the Disconnect ends itself:
// a state left at "disconnecting" would never give the connect button back.
TEST_F(OpenVpnerTest, DisconnectWithoutOpenVpnStillEnds) {
  // SignalExit finds nothing running ("signal-none"), so the connector reports the user's end
  // itself and returns to idle.
  OpenVpner::OpenVpnDisconnectThread();
  EXPECT_EQ(recorder_.events, (std::vector<Ev>{kDisconnecting, kUserEnded}));
  EXPECT_EQ(host_->calls, (std::vector<std::string>{"signal-none"}));
  EXPECT_EQ(vpner_->ConnectMark(), "");
  EXPECT_EQ(vpner_->state, STATE_IDLE);
}

void Spin(int n) {
  // An atomic counter keeps the loop from being optimised away and gives delays finer than a
  // sleep.
  std::atomic<int> k{0};
  while (k.fetch_add(1, std::memory_order_relaxed) < n) {
  }
}

// The user's Disconnect and OpenVPN ending by itself, on two threads at
// once, at every distance from each other: whichever comes first, the last
// report is an end and the state is idle.
TEST_F(OpenVpnerTest, DisconnectRacingOpenVpnsOwnEndAlwaysEndsIdle) {
  EventLog events;
  vpner_->Attach(&events);
  std::thread disconnecter;
  for (int i = 0; i < 1000; ++i) {
    events.Clear();
    std::atomic<bool> go{false};
    // Offsets from 0 to 399 on each side, stepped by 7 and by 13, so the two threads meet at many
    // different distances over the 1000 runs.
    const int connectSpin = (i * 7) % 400, disconnectSpin = (i * 13) % 400;
    Script({Out(kDone), {"", [&] {
              // Started from the reading thread just after completion. Both spins begin when go is
              // set, and the thread is joined after RunAttempt, so the references it captures stay
              // valid.
              disconnecter = std::thread([&] {
                while (!go) {
                }
                Spin(disconnectSpin);
                OpenVpner::OpenVpnDisconnectThread();
              });
              go = true;
              Spin(connectSpin);
            }}});
    RunAttempt();
    disconnecter.join();
    const std::vector<Ev> seen = events.Events();
    ASSERT_FALSE(seen.empty());
    // Whichever thread wins, the last report is an end and the state is idle.
    ASSERT_TRUE(seen.back() == kUserEnded || seen.back() == kDropped)
        << "iteration " << i << ": last " << seen.back();
    ASSERT_EQ(vpner_->state, STATE_IDLE) << "iteration " << i;
    // A "disconnecting" is always followed by the user's end.
    auto at = std::find(seen.begin(), seen.end(), kDisconnecting);
    if (at != seen.end()) {
      ASSERT_EQ(seen.back(), kUserEnded) << "iteration " << i;
    }
  }
}

// Destroy while OpenVPN runs and takes longer than any fixed wait to stop:
// the observers hear nothing more, and Destroy returns only after the
// connect thread is done with the object.
TEST_F(OpenVpnerTest, DestroyWaitsForTheWorkerHoweverLongTheStopTakes) {
  EventLog events;
  vpner_->Attach(&events);
  std::atomic<bool> readerDone{false};
  FakeOpenVpnHost* host = host_;
  // The step waits for Destroy's signal, then stalls for 16 s before the last output. readerDone
  // is set only after that, so it proves Destroy waited for the whole reading.
  Script({Out(kDone), {"", [host] {
            for (;;) {
              {
                std::lock_guard<std::mutex> hold(host->lock);
                if (std::find(host->calls.begin(), host->calls.end(), "signal") !=
                    host->calls.end())
                  break;
              }
              std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            // A stop slower than the 15 s the connector used to wait.
            std::this_thread::sleep_for(std::chrono::seconds(16));
          }},
          Out("SIGTERM received\n"), {"", [&readerDone] { readerDone = true; }}});
  // Connect runs the attempt on the connector's own worker, unlike RunAttempt.
  vpner_->Connect();
  ASSERT_TRUE(events.WaitFor(kConnected, std::chrono::seconds(5)));
  vpner_->Destroy();
  // Cleared so that TearDown does not destroy the object a second time.
  vpner_ = nullptr;
  EXPECT_TRUE(readerDone);
  // No report follows Destroy, although the output still ends afterwards.
  EXPECT_EQ(events.Events(), (std::vector<Ev>{kConnecting, kConnected}));
}

TEST_F(OpenVpnerTest, ConnectMarkFollowsCompletionAndDisconnect) {
  std::vector<std::string> marks;
  auto mark = [&] { marks.push_back(vpner_->ConnectMark()); };
  // Marks are sampled before completion, after it, after the disconnect and after a second
  // completion: "", "true", "false", "true".
  Script({{"", mark}, Out(kDone), {"", mark}, UserDisconnects(), {"", mark}, Out(kDone),
          {"", mark}});
  RunAttempt();
  EXPECT_EQ(marks, (std::vector<std::string>{"", "true", "false", "true"}));
  // A completion after the disconnect makes the end a drop.
  EXPECT_EQ(recorder_.events.back(), kDropped);
}

TEST_F(OpenVpnerTest, AdapterCheck) {
  using A = OpenVpnHost::Adapter;
  using I = OpenVpnHost::Install;
  const Ev installing{1, 2, "str_tap_installing"};
  const Ev tapOk{1, 2, "str_tap_ok"};
  const Ev tapFailedProgress{1, 2, "str_tap_failed"};
  const struct {
    const char* name;
    bool readyBefore;
    A adapter;
    bool canInstall;
    I install;
    std::vector<Ev> events;
  } cases[] = {
      {"adapter listed", false, A::Present, true, I::Failed, {kConnecting, kFailed}},
      {"driver installed", false, A::Missing, true, I::Installed,
       {installing, tapOk, kConnecting, kFailed}},
      {"driver install failed", true, A::Missing, true, I::Failed,
       {installing, tapFailedProgress, kTapFailed}},
      {"installer missing keeps an earlier no", false, A::Missing, true, I::NotStarted,
       {installing, kTapFailed}},
      {"installer missing keeps an earlier yes", true, A::Missing, true, I::NotStarted,
       {installing, kConnecting, kFailed}},
      {"no listing keeps an earlier no", false, A::Unknown, true, I::Installed, {kTapFailed}},
      {"no listing keeps an earlier yes", true, A::Unknown, true, I::Installed,
       {kConnecting, kFailed}},
      {"nothing to install: no tun device", true, A::Missing, false, I::Installed, {kTapFailed}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    recorder_.events.clear();
    // tapReady holds the earlier answer. An Unknown listing, or an installer that never starts,
    // keeps that answer; a missing adapter with nothing to install fails at once. Every started
    // OpenVPN prints "bye" and ends, so reaching the start shows as connecting, then failed.
    vpner_->tapReady = c.readyBefore;
    host_->adapter = c.adapter;
    host_->canInstall = c.canInstall;
    host_->install = c.install;
    host_->script = {Out("bye\n")};  // a started OpenVPN ends at once
    RunAttempt();
    EXPECT_EQ(recorder_.events, c.events);
  }
}

TEST_F(OpenVpnerTest, RouteSetsByRouteType) {
  const struct {
    int routeType;
    bool starts;
    std::vector<FakeStep> output;
    std::vector<std::string> routeCalls;
  } cases[] = {
      {0, true, {Out(kDone)}, {"add0", "delete"}},
      {0, true, {Out("fail\n")}, {"add0", "delete"}},
      // The set applied before a start that fails is withdrawn again.
      {0, false, {}, {"add0", "delete"}},
      {1, true, {Out(kDone)}, {"add1"}},
      {1, true, {Out("fail\n")}, {}},
      {2, true, {Out(kDone)}, {}},
      {3, true, {Out(kDone)}, {}},
      {4, true, {Out(kDone)}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.routeType);
    host_->calls.clear();
    host_->starts = c.starts;
    vpner_->SetServer(c.routeType, 3, "10.8.0.1", "443");
    Script(c.output);
    RunAttempt();
    std::vector<std::string> routes;
    // Only route calls are kept: calls starting with "add", and "delete".
    for (const std::string& call : host_->calls)
      if (call.rfind("add", 0) == 0 || call == "delete") routes.push_back(call);
    EXPECT_EQ(routes, c.routeCalls);
  }
  // Order for type 0: the set goes in before OpenVPN starts and comes out after it ended.
  host_->calls.clear();
  host_->starts = true;
  vpner_->SetServer(0, 2, "10.8.0.1", "1194");
  Script({Out(kDone)});
  RunAttempt();
  auto at = [&](const char* call) {
    // The position of the call in the record, or the record's length when the call is absent.
    return std::find(host_->calls.begin(), host_->calls.end(), call) - host_->calls.begin();
  };
  EXPECT_LT(at("add0"), at("start"));
  EXPECT_LT(at("collected"), at("delete"));
}

TEST_F(OpenVpnerTest, BadServiceValuesNeverReachTheConfig) {
  const struct {
    const char* address;
    const char* port;
  } cases[] = {
      {"10.8.0.1\nup /tmp/x", "1194"}, {"10.8.0", "1194"},   {"vpn.example.com", "1194"},
      {"10.8.0.1", "1194 tcp"},        {"10.8.0.1", "70000"}, {"10.8.0.1", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address + std::string(" ") + c.port);
    recorder_.events.clear();
    host_->calls.clear();
    ASSERT_TRUE(platform::WriteFileBytes(dir_.File("openvpn/client.ovpn"), "old"));
    vpner_->SetServer(4, 2, c.address, c.port);
    RunAttempt();
    EXPECT_EQ(recorder_.events, (std::vector<Ev>{kConnecting, kFailed}));
    EXPECT_FALSE(Called("start"));
    EXPECT_EQ(ReadFile("openvpn/client.ovpn"), "old");
  }
}

TEST_F(OpenVpnerTest, AnswersThatCannotBeTypedRefuseTheStart) {
  const struct {
    std::string user;
    std::string password;
    bool starts;
  } cases[] = {
      {"alice", std::string(125, 'p'), true},
      {"alice", std::string(126, 'p'), false},
      {std::string(126, 'u'), "pw", false},
      {"alice\r\nbob", "pw", false},
      {"alice", "pw\nmore", false},
      {"alice", std::string("p\0w", 3), false},
  };
  for (const auto& c : cases) {
    host_->calls.clear();
    Settings().SetUsername(c.user);
    Settings().SetPassword(c.password);
    host_->script = {Out("bye\n")};
    RunAttempt();
    EXPECT_EQ(Called("start"), c.starts) << c.user.size() << " " << c.password.size();
    EXPECT_EQ(ProgramLog().find(c.password), std::string::npos);
  }
}

TEST_F(OpenVpnerTest, ClientConfigFromTheTemplate) {
  const std::string padding = "# " + std::string(5000, '.') + "\n";
  const struct {
    const char* name;
    std::string templ;
    int vpnType;
    std::string expected;  // "<missing>" when nothing is written
  } cases[] = {
      {"udp", "remote {ip} {port}\nproto {proto_name}\n", 2,
       "remote 10.8.0.1 1194\nproto udp\n\n"},
      {"tcp", "remote {ip} {port}\nproto {proto_name}\n", 3,
       "remote 10.8.0.1 1194\nproto tcp-client\n\n"},
      {"crlf lines read as text", "remote {ip} {port}\r\nping 1\r\n", 5,
       "remote 10.8.0.1 1194\n;ping 1\n\n"},
      {"a template beyond 4096 bytes is read whole", padding + "remote {ip} {port}\n", 2,
       padding + "remote 10.8.0.1 1194\n\n"},
  };
  for (const auto& c : cases) {
    WriteTemplate(c.templ);
    vpner_->SetServer(4, c.vpnType, "10.8.0.1", "1194");
    EXPECT_TRUE(vpner_->WriteClientConfig()) << c.name;
    EXPECT_EQ(ReadFile("openvpn/client.ovpn"), c.expected) << c.name;
  }
  // Without a template, WriteClientConfig fails, nothing is written and the attempt fails.
  std::filesystem::remove(platform::U8Path(dir_.File("openvpn/template.ovpn")));
  std::filesystem::remove(platform::U8Path(dir_.File("openvpn/client.ovpn")));
  EXPECT_FALSE(vpner_->WriteClientConfig());
  EXPECT_EQ(ReadFile("openvpn/client.ovpn"), "<missing>");
  RunAttempt();
  EXPECT_EQ(recorder_.events.back(), kFailed);
}

// Recorded inside Update: what an observer sees while handling each report.
class MarkRecorder : public StateObserver {
 public:
  explicit MarkRecorder(OpenVpner* v) : vpner_(v) {}
  // Samples ConnectMark inside each report, while the observers are still handling it.
  void Update(StateSubject*) override { marks.push_back(vpner_->ConnectMark()); }
  std::vector<std::string> marks;

 private:
  OpenVpner* vpner_;
};

TEST_F(OpenVpnerTest, ConnectedIsMarkedBeforeItIsReported) {
  // A Disconnect made while the window handles "connected" (here: inside
  // Update) must end as a user disconnect, not as a drop.
  MarkRecorder marks(vpner_);
  vpner_->Attach(&marks);
  class DisconnectOnConnected : public StateObserver {
   public:
    void Update(StateSubject* s) override {
      // The disconnect runs inside the connected report itself, before the attempt goes on.
      if (static_cast<Connector*>(s)->event == EV_CONNECTED) OpenVpner::OpenVpnDisconnectThread();
    }
  } disconnecter;
  vpner_->Attach(&disconnecter);
  Script({Out(kDone), Out("SIGTERM received\n")});
  RunAttempt();
  EXPECT_EQ(recorder_.events, (std::vector<Ev>{kConnecting, kConnected, kDisconnecting, kUserEnded}));
  // The mark is already "true" when the connected report is made, so the disconnect made within it
  // counts as the user's end.
  EXPECT_EQ(marks.marks, (std::vector<std::string>{"", "true", "false", "false"}));
}

TEST_F(OpenVpnerTest, ThreadsDoNothingWithoutAnInstance) {
  // Both thread bodies only act through s_pInstance; with it cleared they return without reports
  // or host calls. TearDown still destroys vpner_ through the fixture's own pointer.
  OpenVpner::s_pInstance = nullptr;
  OpenVpner::OpenVpnConnectThread();
  OpenVpner::OpenVpnDisconnectThread();
  EXPECT_TRUE(recorder_.events.empty());
  EXPECT_TRUE(host_->calls.empty());
}

}  // namespace
