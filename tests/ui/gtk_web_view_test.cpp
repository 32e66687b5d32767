// Web panes on GTK: the engine is loaded only when the first pane is made,
// pages load and report completion, and the panes of the program share one
// web process. Needs an X display (CI starts Xvfb): fails without one.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "test_window.h"
#include "ui/backend/gtk/gtk_backend_linux.h"
#include "ui/controls/web_browser.h"

namespace {

struct Recorder : ui::WebBrowserEventHandler {
  std::vector<std::string> completed;
  void NavigateComplete(ui::WebBrowser*, const std::string& url) override {
    completed.push_back(url);
  }
};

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
  setenv("NO_AT_BRIDGE", "1", 1);
  std::string error;
  auto backend = ui::GtkBackend::Create(&error);
  ASSERT_TRUE(backend) << "needs an X display: " << error;
  ui::SetBackend(std::move(backend));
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

}  // namespace
