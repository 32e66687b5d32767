// The GTK tray: an indicator registered with the desktop's watcher, its
// menu driven over D-Bus, balloons as notifications. A private session bus
// with strict stand-ins (tray_standins.py) plays the desktop. Needs an X
// display (CI starts Xvfb) and dbus-daemon: fails without them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "test_window.h"
#include "ui/gtk_fixture.h"

namespace {

std::string ExeDir() {
  char buf[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string exe(buf, n > 0 ? static_cast<size_t>(n) : 0);
  return exe.substr(0, exe.rfind('/'));
}

class GtkTrayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    log_ = ::testing::TempDir() + "volan_tray_" + std::to_string(getpid()) + ".log";
    std::remove(log_.c_str());
    // A private bus before anything connects to one.
    FILE* p = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
    ASSERT_NE(p, nullptr);
    char addr[512] = {}, pid[64] = {};
    ASSERT_TRUE(fgets(addr, sizeof addr, p)) << "dbus-daemon did not start";
    ASSERT_TRUE(fgets(pid, sizeof pid, p));
    pclose(p);
    std::string a(addr);
    a.erase(a.find_last_not_of("\n") + 1);
    bus_pid_ = std::stoi(pid);
    setenv("DBUS_SESSION_BUS_ADDRESS", a.c_str(), 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    standin_ = fork();
    if (standin_ == 0) {
      execl("/usr/bin/python3", "python3", VOLAN_SOURCE_DIR "/tests/ui/tray_standins.py",
            log_.c_str(), "About", static_cast<char*>(nullptr));
      _exit(127);
    }
    ASSERT_TRUE(WaitLog("\"ready\"")) << "stand-ins did not start";
    std::string error;
    ASSERT_TRUE(uitest::InstallGtk(&error)) << "needs an X display: " << error;
  }
  static void TearDownTestSuite() {
    if (standin_ > 0) kill(standin_, SIGTERM);
    if (bus_pid_ > 0) kill(bus_pid_, SIGTERM);
    std::remove(log_.c_str());
  }
  static std::string Log(const std::string& file = log_) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static bool WaitLog(const std::string& needle, int ms = 5000, const std::string& file = log_) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      if (ui::CurrentGtk()) ui::CurrentGtk()->Pump();
      if (Log(file).find(needle) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  static inline std::string log_;
  static inline pid_t standin_ = -1;
  static inline int bus_pid_ = -1;
};

TEST_F(GtkTrayTest, IndicatorMenuAndBalloonReachTheDesktop) {
  ASSERT_TRUE(ui::CurrentGtk());
  const uint32_t kTrayMsg = ui::UIMSG_USER + 7;
  uitest::TestWindow wnd(R"(<Window size="100,100"><Control/></Window>)");
  std::vector<std::pair<ui::MsgParamW, ui::MsgParamL>> got;
  wnd.onMessage = [&](uint32_t msg, ui::MsgParamW w, ui::MsgParamL l) {
    if (msg == kTrayMsg) got.emplace_back(w, l);
    return msg == kTrayMsg;
  };
  ASSERT_TRUE(wnd.Create(nullptr, "tray", ui::UIWS_POPUP, 0, 0, 0, 100, 100));
  auto tray = ui::GetBackend().CreateTrayIcon(wnd, kTrayMsg);
  ASSERT_TRUE(tray);
  tray->SetIcon(127);
  tray->SetToolTip("volan - connected");
  tray->SetMenu({{14, "Show"}, {13, "About"}, {12, "Exit"}});
  ASSERT_TRUE(WaitLog("\"event\": \"item\"")) << Log();
  const std::string log = Log();
  EXPECT_NE(log.find("\"icon\": \"volan-127\""), std::string::npos) << log;
  EXPECT_NE(log.find("\"title\": \"volan - connected\""), std::string::npos) << log;
  EXPECT_NE(log.find("\"status\": \"Active\""), std::string::npos) << log;
  // The icon comes from the theme installed beside the program.
  const std::string theme = ExeDir() + "/icons";
  EXPECT_NE(log.find("\"theme\": \"" + theme + "\""), std::string::npos) << log;
  for (const char* icon : {"volan-16", "volan-127", "volan-129"}) {
    EXPECT_TRUE(std::ifstream(theme + "/hicolor/22x22/apps/" + icon + ".png").good()) << icon;
  }
  ASSERT_TRUE(WaitLog("\"labels\": [\"Show\", \"About\", \"Exit\"]")) << Log();
  // The stand-in clicked "About": the choice arrives as a posted message.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (got.empty() && std::chrono::steady_clock::now() < end) {
    ui::CurrentGtk()->Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first, 13u);
  EXPECT_EQ(got[0].second, static_cast<ui::MsgParamL>(ui::UIMSG_COMMAND));

  tray->ShowBalloon("volan", "Connected to Hong Kong");
  EXPECT_TRUE(WaitLog("\"summary\": \"volan\", \"body\": \"Connected to Hong Kong\", \"icon\": \"" +
                      ExeDir() + "/icons/volan-16.png\"")) << Log();
  // A newer balloon takes the place of the one still up.
  tray->ShowBalloon("volan", "Disconnected");
  EXPECT_TRUE(WaitLog("{\"event\": \"notify\", \"id\": 1, \"app\": \"volan\", \"summary\": \"volan\", "
                      "\"body\": \"Disconnected\", \"icon\": \"" + ExeDir() +
                      "/icons/volan-16.png\", \"replaces\": 1}")) << Log();
  tray->HideBalloon();
  EXPECT_TRUE(WaitLog("\"event\": \"close\", \"id\": 1")) << Log();
  // A text that is not UTF-8 (a server name from outside) still shows; the
  // balloon goes with the tray.
  tray->ShowBalloon("volan", "Connected to [Hong\xffKong]");
  EXPECT_TRUE(WaitLog("\"event\": \"notify\", \"id\": 2, \"app\": \"volan\", \"summary\": \"volan\", "
                      "\"body\": \"Connected to [Hong\\ufffdKong]\"")) << Log();
  tray.reset();
  EXPECT_TRUE(WaitLog("\"event\": \"close\", \"id\": 2")) << Log();
  EXPECT_EQ(Log().find("bad-close"), std::string::npos) << Log();
  wnd.Destroy();
}

// A daemon that takes Notify and holds the reply: the window goes on with its
// messages meanwhile, and what was asked of the balloon is done once the
// reply comes (the fault: a 25 s wait inside ShowBalloon).
TEST_F(GtkTrayTest, HungNotificationDaemonNeverStallsTheWindow) {
  ASSERT_TRUE(ui::CurrentGtk());
  const std::string held = log_ + ".held";
  std::remove(held.c_str());
  const pid_t holder = fork();
  if (holder == 0) {
    execl("/usr/bin/python3", "python3", VOLAN_SOURCE_DIR "/tests/ui/tray_standins.py",
          held.c_str(), "--hold", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Ends with the test, however it ends; the name goes back to the first daemon.
  struct Reap {
    pid_t pid;
    std::string file;
    ~Reap() {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
      std::remove(file.c_str());
    }
  } reap{holder, held};
  ASSERT_TRUE(WaitLog("\"ready\"", 5000, held)) << "holding daemon did not start";

  const uint32_t kTrayMsg = ui::UIMSG_USER + 7, kPing = ui::UIMSG_USER + 8;
  uitest::TestWindow wnd(R"(<Window size="100,100"><Control/></Window>)");
  int pings = 0;
  wnd.onMessage = [&](uint32_t msg, ui::MsgParamW, ui::MsgParamL) {
    if (msg == kPing) ++pings;
    return msg == kPing;
  };
  ASSERT_TRUE(wnd.Create(nullptr, "tray", ui::UIWS_POPUP, 0, 0, 0, 100, 100));
  auto tray = ui::GetBackend().CreateTrayIcon(wnd, kTrayMsg);
  ASSERT_TRUE(tray);
  const auto served = [&] {
    const int before = pings;
    ui::GetBackend().Post(wnd, kPing, 0, 0);
    return uitest::WaitForGtk([&] { return pings > before; }, 100);
  };
  // Bounds far below the bus's 25 s timeout: they show a wait, not a speed.
  const auto took = [](const std::function<void()>& call) {
    const auto t0 = std::chrono::steady_clock::now();
    call();
    return std::chrono::steady_clock::now() - t0;
  };

  EXPECT_LT(took([&] { tray->ShowBalloon("volan", "Connecting"); }), std::chrono::seconds(1));
  ASSERT_TRUE(WaitLog("\"event\": \"held\", \"app\": \"volan\", \"summary\": \"volan\", "
                      "\"body\": \"Connecting\", \"replaces\": 0", 5000, held)) << Log(held);
  EXPECT_TRUE(served()) << "a posted message waited for the daemon";
  // Newer balloons wait for the reply; then the hide wins over them.
  EXPECT_LT(took([&] { tray->ShowBalloon("volan", "Connected"); }), std::chrono::seconds(1));
  EXPECT_LT(took([&] { tray->HideBalloon(); }), std::chrono::seconds(1));
  EXPECT_TRUE(served()) << "a posted message waited for the daemon";

  ASSERT_EQ(kill(holder, SIGUSR1), 0);
  EXPECT_TRUE(WaitLog("\"event\": \"close\", \"id\": 42", 5000, held)) << Log(held);
  uitest::PumpGtk(200);
  EXPECT_EQ(Log(held).find("Connected\""), std::string::npos) << "a hidden balloon was sent";
  // One balloon, one reply, one close.
  std::string all = Log(held);
  EXPECT_EQ(all.find("\"held\"", all.find("\"held\"") + 1), std::string::npos) << all;

  // A close the daemon never answers does not hold the window either.
  tray->ShowBalloon("volan", "Connected");
  ASSERT_TRUE(WaitLog("\"body\": \"Connected\", \"replaces\": 0", 5000, held)) << Log(held);
  ASSERT_EQ(kill(holder, SIGUSR1), 0);
  ASSERT_TRUE(WaitLog("\"event\": \"notify\", \"id\": 43", 5000, held)) << Log(held);
  uitest::PumpGtk(50);
  EXPECT_LT(took([&] { tray->HideBalloon(); }), std::chrono::seconds(1));
  EXPECT_TRUE(WaitLog("\"event\": \"close\", \"id\": 43", 5000, held)) << Log(held);
  EXPECT_TRUE(served()) << "a posted message waited for the daemon";
  all = Log(held);
  EXPECT_EQ(all.find("bad-close"), std::string::npos) << all;

  tray.reset();
  wnd.Destroy();
}

}  // namespace
