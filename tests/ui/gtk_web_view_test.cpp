// Web panes on GTK: the engine is loaded only when the first pane is made,
// pages load and report completion, and the panes of the program share one
// web process. Needs an X display (CI starts Xvfb): fails without one.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "test_window.h"
#include "ui/gtk_fixture.h"
#include "ui/controls/web_browser.h"

namespace {

struct Recorder : ui::WebBrowserEventHandler {
  std::vector<std::string> completed;
  std::vector<std::string> newWindows;
  void NavigateComplete(ui::WebBrowser*, const std::string& url) override {
    completed.push_back(url);
  }
  // Cancelled, so the test never starts the desktop's browser.
  bool NewWindow(ui::WebBrowser*, const std::string& url) override {
    newWindows.push_back(url);
    return true;
  }
};

void UseGtk() {
  std::string error;
  ASSERT_TRUE(uitest::InstallGtk(&error)) << "needs an X display: " << error;
}

// Pumps the GTK loop until `ok` or 20 s.
template <typename Fn>
void PumpUntil(Fn ok) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!ok() && std::chrono::steady_clock::now() < end) {
    ui::CurrentGtk()->Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Child processes of this one whose command is the web process.
int WebProcesses() {
  int n = 0;
  DIR* d = opendir("/proc");
  if (!d) return -1;
  while (dirent* e = readdir(d)) {
    std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
    std::string pid, comm, state;
    int ppid = 0;
    if (!(stat >> pid >> comm >> state >> ppid)) continue;
    if (ppid == getpid() && comm.find("WebKitWebProces") != std::string::npos) ++n;
  }
  closedir(d);
  return n;
}

TEST(GtkWebView, LoadedOnDemandAndPanesShareOneWebProcess) {
  UseGtk();
  EXPECT_FALSE(ui::WebEngineLoaded()) << "the engine must not load before a pane exists";

  const std::string page = ::testing::TempDir() + "volan_pane_" + std::to_string(getpid()) + ".html";
  std::ofstream(page) << "<html><body style='background:#00ff00'>pane</body></html>";
  uitest::TestWindow wnd(R"(<Window size="400,300"><HorizontalLayout>
    <WebBrowser name="a"/><WebBrowser name="b"/></HorizontalLayout></Window>)");
  ASSERT_TRUE(wnd.Create(nullptr, "web", ui::UIWS_POPUP, 0, 0, 0, 400, 300));
  wnd.ShowWindow(true, false);
  Recorder rec;
  auto* a = static_cast<ui::WebBrowser*>(wnd.pm.FindControl("a"));
  auto* b = static_cast<ui::WebBrowser*>(wnd.pm.FindControl("b"));
  ASSERT_TRUE(a && b);
  a->SetWebBrowserEventHandler(&rec);
  b->SetWebBrowserEventHandler(&rec);
  a->NavigateUrl("file://" + page);
  b->NavigateUrl("file://" + page);
  ASSERT_TRUE(a->GetView()) << "no web engine";
  EXPECT_TRUE(ui::WebEngineLoaded());
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (rec.completed.size() < 2 && std::chrono::steady_clock::now() < end) {
    ui::CurrentGtk()->Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(rec.completed.size(), 2u);
  EXPECT_EQ(rec.completed[0], "file://" + page);
  EXPECT_EQ(WebProcesses(), 1) << "related panes share one web process";
  wnd.Destroy();
  std::remove(page.c_str());
}

// A link that opens a new window, clicked by the user (xdotool through the X
// server), reaches the control's handler with its address; the pane itself
// stays on its page.
TEST(GtkWebView, NewWindowRequestReachesTheHandler) {
  UseGtk();
  const std::string base = ::testing::TempDir() + "volan_newwin_" + std::to_string(getpid());
  const std::string target = "file://" + base + "_target.html";
  const std::string page = base + ".html";
  std::ofstream(base + "_target.html") << "<html><body>target</body></html>";
  std::ofstream(page) << "<html style='height:100%'><body style='margin:0;height:100%'>"
                         "<a href='" << target << "' target='_blank' "
                         "style='display:block;width:100%;height:100%'>open</a></body></html>";
  uitest::TestWindow wnd(R"(<Window size="300,200"><WebBrowser name="a"/></Window>)");
  ASSERT_TRUE(wnd.Create(nullptr, "web", ui::UIWS_POPUP, 0, 0, 100, 300, 200));
  wnd.ShowWindow(true, true);
  Recorder rec;
  auto* a = wnd.pm.FindControlAs<ui::WebBrowserUI>("a");
  ASSERT_TRUE(a);
  a->SetWebBrowserEventHandler(&rec);
  a->NavigateUrl("file://" + page);
  ASSERT_TRUE(a->GetView()) << "no web engine";
  PumpUntil([&] { return !rec.completed.empty(); });
  ASSERT_EQ(rec.completed, std::vector<std::string>{"file://" + page});
  const ui::Point at = wnd.ClientToScreen({150, 100});
  const std::string click = "xdotool mousemove " + std::to_string(at.x) + " " +
                            std::to_string(at.y) + " click 1 >/dev/null 2>&1";
  ASSERT_EQ(std::system(click.c_str()), 0) << "needs xdotool";
  PumpUntil([&] { return !rec.newWindows.empty(); });
  EXPECT_EQ(rec.newWindows, std::vector<std::string>{target});
  EXPECT_EQ(rec.completed.size(), 1u) << "the pane must not follow the link itself";
  wnd.Destroy();
  std::remove(page.c_str());
  std::remove((base + "_target.html").c_str());
}

}  // namespace
