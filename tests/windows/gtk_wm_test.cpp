// A real window manager's own minimise (its button, the taskbar: EWMH, which
// marks the window hidden and unmaps it) and its restore by activation, on
// the shaped background and the main window it owns. A process of its own:
// the window manager starts before any window exists, as in a session. Runs
// where openbox is installed (the test starts it on its display and stops
// it); without it the case is skipped with the reason.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "gtk_windows_fixture.h"
#include "windows/irregular_window.h"
#include "x11_probe.h"

extern char** environ;

namespace {

constexpr const char* kMain = R"(<Window size="800,572">
  <VerticalLayout bkcolor="#FFF0F0F0">
    <HorizontalLayout height="100"><Control width="200" bkcolor="#FFFF00FF"/></HorizontalLayout>
  </VerticalLayout>
</Window>)";

class GtkWindowManagerTest : public GtkWindowsFixture {
 protected:
  void SetUp() override {
    GtkWindowsFixture::SetUp();
    if (HasFatalFailure()) return;
    if (std::system("command -v openbox >/dev/null 2>&1") != 0) GTEST_SKIP() << "openbox is not installed";
    const char* argv[] = {"openbox", nullptr};
    ASSERT_EQ(posix_spawnp(&wm, "openbox", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    // Running once it names itself on the root window.
    ASSERT_TRUE(WaitFor(
        [] { return std::system("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'") == 0; },
        5000));
  }
  void TearDown() override {
    GtkWindowsFixture::TearDown();
    if (wm > 0) {
      kill(wm, SIGTERM);
      waitpid(wm, nullptr, 0);
    }
  }

  pid_t wm = 0;
};

TEST_F(GtkWindowManagerTest, ItsOwnMinimiseAndRestoreReachTheWindows) {
  CIrregularWindow shaped;
  ASSERT_TRUE(shaped.RegisterWindowClass());
  ASSERT_TRUE(shaped.CreateLayeredWindow());
  ui::WindowWnd* bg = shaped.BackgroundWindow();
  bg->MoveWindow(100, 120);
  RecordingWnd main{kMain};
  ASSERT_TRUE(main.Create(bg, "volan", 0x10CF0000, 0, 0, 0, 800, 572));
  ASSERT_TRUE(shaped.AttachWindow(&main, (std::filesystem::path(VOLAN_BINARY_DIR) / "skin.dll_extra" /
                                          "skin" / "default" / "bg.dll").string()));
  bg->ShowWindow(true, false);
  main.ShowWindow(true, true);
  Pump(300);
  const std::string xid = std::to_string(XidOf(gtk_widget_get_window(WidgetOf(*bg))));
  ASSERT_NE(xid, "0");
  ASSERT_EQ(Xdotool("windowminimize " + xid), 0);
  EXPECT_TRUE(WaitFor([&] { return bg->IsIconic(); })) << "background not minimised";
  EXPECT_TRUE(main.IsIconic()) << "main window not taken along";
  ASSERT_EQ(Xdotool("windowactivate " + xid), 0);
  EXPECT_TRUE(WaitFor([&] { return !bg->IsIconic(); })) << "background not restored";
  EXPECT_TRUE(WaitFor([&] { return !main.IsIconic(); })) << "main window not brought back";
  main.Destroy();
}

}  // namespace
