// The shaped background window and the choosers on the GTK back end under
// X11: what the screen shows through and around the background's image,
// with and without a compositor, a drag of the background, and screenshots
// of both choosers in the build folder. Needs an X display (CI starts Xvfb):
// without one the tests fail.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "ui/backend/gtk/gtk_backend_linux.h"
#include "ui/core/window_registry.h"
#include "windows/irregular_window.h"
#include "windows/protocol_wnd.h"
#include "windows/route_wnd.h"
#include "gtk_windows_fixture.h"
#include "x11_probe.h"

extern char** environ;

namespace {

constexpr unsigned kGreen = 0x00C000;
constexpr unsigned kWhite = 0xFFFFFF;
constexpr unsigned kMainGrey = 0xF0F0F0;

bool Near(unsigned a, unsigned b, int tol = 8) {
  for (int shift : {16, 8, 0}) {
    const int ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    if (std::abs(ca - cb) > tol) return false;
  }
  return true;
}

std::string BuiltBackground() {
  return (std::filesystem::path(VOLAN_BINARY_DIR) / "skin.dll_extra" / "skin" / "default" / "bg.dll")
      .string();
}

// A plain coloured window the shaped one is laid over, so what shows
// through is known.
constexpr const char* kUnder = R"(<Window size="800,572"><VerticalLayout bkcolor="#FF00C000"/></Window>)";
// The main window: grey, with a magenta hole at its top-left.
constexpr const char* kMain = R"(<Window size="800,572">
  <VerticalLayout bkcolor="#FFF0F0F0">
    <HorizontalLayout height="100"><Control width="200" bkcolor="#FFFF00FF"/></HorizontalLayout>
  </VerticalLayout>
</Window>)";
constexpr const char* kOwner = R"(<Window size="400,300">
  <VerticalLayout bkcolor="#FFF0F0F0"><HorizontalLayout height="30">
    <Button name="btnProtocol" width="60"/><Button name="btnRoute" width="60"/>
  </HorizontalLayout></VerticalLayout>
</Window>)";

class GtkShapedTest : public GtkWindowsFixture {
 protected:
  void SetUp() override {
    GtkWindowsFixture::SetUp();
    Xdotool("mousemove 1270 1010");
  }
  void TearDown() override {
    StopCompositor();
    GtkWindowsFixture::TearDown();
  }

  static unsigned Screen(int x, int y) {
    unsigned rgb = 0xDEAD;
    EXPECT_TRUE(ScreenPixel(x, y, &rgb));
    return rgb;
  }
  // Waits until the screen shows `want` near (x, y); the last colour seen
  // goes to *got.
  static bool ScreenShows(int x, int y, unsigned want, unsigned* got, int tol = 8) {
    return WaitFor([&] {
      *got = Screen(x, y);
      return Near(*got, want, tol);
    });
  }
  static bool Composited() { return gdk_screen_is_composited(gdk_screen_get_default()); }
  bool StartCompositor() {
    const char* argv[] = {"xcompmgr", nullptr};
    if (posix_spawnp(&compositor, "xcompmgr", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
      compositor = 0;
      return false;
    }
    return WaitFor(Composited, 5000);
  }
  void StopCompositor() {
    if (compositor <= 0) return;
    kill(compositor, SIGTERM);
    waitpid(compositor, nullptr, 0);
    compositor = 0;
    WaitFor([] { return !Composited(); }, 3000);
  }
  // The green window at `at` and the shaped background over it.
  void LayOut(ui::Point at, const std::string& image) {
    ASSERT_TRUE(under.Create(nullptr, "under", ui::UIWS_POPUP, 0, at.x, at.y, 800, 572));
    under.ShowWindow(true, false);
    unsigned got = 0;
    ASSERT_TRUE(ScreenShows(at.x + 400, at.y + 286, kGreen, &got)) << std::hex << got;
    ASSERT_TRUE(shaped.RegisterWindowClass());
    ASSERT_TRUE(shaped.CreateLayeredWindow());
    shaped.BackgroundWindow()->MoveWindow(at.x, at.y);
    if (!image.empty()) shaped.SetBackgroundImage(image);
    Pump(100);
  }

  RecordingWnd under{kUnder};
  CIrregularWindow shaped;
  pid_t compositor = 0;
};

// bg.dll: a white panel, corners fully transparent, a faint black shadow
// (alpha about 22 at 4 px from the edge) around it.
struct Probe {
  ui::Point at;
  const char* what;
};
const Probe kCorner{{2, 2}, "transparent corner"};
const Probe kShadow{{4, 286}, "faint shadow"};
const Probe kPanel{{400, 286}, "opaque panel"};

TEST_F(GtkShapedTest, WithoutACompositorOnlyTheOpaquePartShows) {
  ASSERT_FALSE(Composited()) << "another compositor runs on this display";
  const ui::Point at{100, 120};
  ASSERT_NO_FATAL_FAILURE(LayOut(at, ""));
  unsigned got = 0;
  // No image yet: the background is fully transparent.
  for (const Probe& p : {kCorner, kShadow, kPanel})
    EXPECT_TRUE(ScreenShows(at.x + p.at.x, at.y + p.at.y, kGreen, &got)) << p.what << " " << std::hex << got;
  shaped.SetBackgroundImage(BuiltBackground());
  EXPECT_TRUE(ScreenShows(at.x + kPanel.at.x, at.y + kPanel.at.y, kWhite, &got)) << std::hex << got;
  // Half-transparent pixels are cut away, the rest stays.
  EXPECT_TRUE(ScreenShows(at.x + kCorner.at.x, at.y + kCorner.at.y, kGreen, &got)) << std::hex << got;
  EXPECT_TRUE(ScreenShows(at.x + kShadow.at.x, at.y + kShadow.at.y, kGreen, &got)) << std::hex << got;
  EXPECT_EQ(shaped.BackgroundWindow()->GetWindowRect(), (ui::Rect{at.x, at.y, at.x + 800, at.y + 572}));
}

TEST_F(GtkShapedTest, WithACompositorTheEdgesBlend) {
  ASSERT_TRUE(StartCompositor()) << "xcompmgr (scripts/install-deps.sh) did not start";
  const ui::Point at{60, 80};
  ASSERT_NO_FATAL_FAILURE(LayOut(at, ""));
  unsigned got = 0;
  EXPECT_TRUE(ScreenShows(at.x + kPanel.at.x, at.y + kPanel.at.y, kGreen, &got)) << "no image: see-through " << std::hex << got;
  shaped.SetBackgroundImage(BuiltBackground());
  EXPECT_TRUE(ScreenShows(at.x + kPanel.at.x, at.y + kPanel.at.y, kWhite, &got)) << std::hex << got;
  EXPECT_TRUE(ScreenShows(at.x + kCorner.at.x, at.y + kCorner.at.y, kGreen, &got)) << std::hex << got;
  // Black at alpha ~22 over the green.
  const unsigned blended = (0xC0 * (255 - 22) / 255) << 8;
  EXPECT_TRUE(ScreenShows(at.x + kShadow.at.x, at.y + kShadow.at.y, blended, &got, 10)) << std::hex << got;
  // The compositor going away falls back to the shape mask.
  StopCompositor();
  EXPECT_TRUE(ScreenShows(at.x + kShadow.at.x, at.y + kShadow.at.y, kGreen, &got)) << std::hex << got;
  EXPECT_TRUE(ScreenShows(at.x + kPanel.at.x, at.y + kPanel.at.y, kWhite, &got)) << std::hex << got;
}

// The main window over the background: its magenta shows the background,
// and a drag there moves both windows.
TEST_F(GtkShapedTest, MainWindowsKeyColourShowsTheBackgroundAndDragsIt) {
  const ui::Point at{100, 120};
  ASSERT_NO_FATAL_FAILURE(LayOut(at, ""));
  RecordingWnd main{kMain};
  ASSERT_TRUE(main.Create(shaped.BackgroundWindow(), "volan", 0x10CF0000, 0, 0, 0, 800, 572));
  ASSERT_TRUE(shaped.AttachWindow(&main, BuiltBackground()));
  main.ShowWindow(true, true);
  // Placing the background places the main window.
  shaped.BackgroundWindow()->MoveWindow(at.x + 1, at.y);
  shaped.BackgroundWindow()->MoveWindow(at.x, at.y);
  unsigned got = 0;
  EXPECT_EQ(main.GetWindowRect(), (ui::Rect{at.x, at.y, at.x + 800, at.y + 572}));
  EXPECT_TRUE(ScreenShows(at.x + 400, at.y + 300, kMainGrey, &got)) << "main window " << std::hex << got;
  EXPECT_TRUE(ScreenShows(at.x + 100, at.y + 50, kWhite, &got)) << "background through the key " << std::hex << got;
  EXPECT_TRUE(ScreenShows(at.x + 2, at.y + 2, kGreen, &got)) << "through both " << std::hex << got;

  // Press in the hole (on the background), move, release.
  const int x = at.x + 100, y = at.y + 50;
  ASSERT_EQ(Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y)), 0);
  Pump(50);
  ASSERT_EQ(Xdotool("mousedown 1"), 0);
  Pump(80);
  for (int step = 1; step <= 5; ++step) {
    Xdotool("mousemove " + std::to_string(x + 10 * step) + " " + std::to_string(y + 6 * step));
    Pump(30);
  }
  ASSERT_EQ(Xdotool("mouseup 1"), 0);
  EXPECT_TRUE(WaitFor([&] { return shaped.BackgroundWindow()->GetWindowRect().left == at.x + 50; }))
      << "background at " << shaped.BackgroundWindow()->GetWindowRect().left;
  const ui::Rect bg = shaped.BackgroundWindow()->GetWindowRect();
  EXPECT_EQ((ui::Point{bg.left, bg.top}), (ui::Point{at.x + 50, at.y + 30}));
  const ui::Rect m = main.GetWindowRect();
  EXPECT_EQ((ui::Point{m.left, m.top}), (ui::Point{bg.left, bg.top})) << "main window follows";
  EXPECT_TRUE(ScreenShows(bg.left + 400, bg.top + 300, kMainGrey, &got)) << std::hex << got;

  // Minimising the background takes the main window along.
  shaped.BackgroundWindow()->ShowWindowCmd(ui::UISW_MINIMIZE);
  EXPECT_TRUE(main.IsIconic());
  shaped.BackgroundWindow()->ShowWindowCmd(ui::UISW_SHOWNORMAL);
  EXPECT_FALSE(main.IsIconic());
  Xdotool("mousemove 1270 1010");
  main.Destroy();
}

// The window manager minimises the background (its button, the taskbar, a
// key) and restores it: the windows learn of it as of the program's own
// minimise, so the main window goes and comes back along. Window managers
// do it by unmapping the window (ICCCM) or by marking it hidden (EWMH); with
// no window manager running, the test does what one would.
TEST_F(GtkShapedTest, WindowManagersMinimiseAndRestoreReachTheWindows) {
  const ui::Point at{100, 120};
  ASSERT_NO_FATAL_FAILURE(LayOut(at, ""));
  RecordingWnd main{kMain};
  ASSERT_TRUE(main.Create(shaped.BackgroundWindow(), "volan", 0x10CF0000, 0, 0, 0, 800, 572));
  ASSERT_TRUE(shaped.AttachWindow(&main, BuiltBackground()));
  main.ShowWindow(true, true);
  ui::WindowWnd* bg = shaped.BackgroundWindow();
  Pump(100);
  const std::string xid = std::to_string(XidOf(gtk_widget_get_window(WidgetOf(*bg))));
  ASSERT_NE(xid, "0");
  const struct {
    const char* how;
    std::string minimise, restore;
  } ways[] = {
      {"unmapped", "xdotool windowunmap " + xid, "xdotool windowmap " + xid},
      {"_NET_WM_STATE_HIDDEN",
       "xprop -id " + xid + " -f _NET_WM_STATE 32a -set _NET_WM_STATE _NET_WM_STATE_HIDDEN",
       "xprop -id " + xid + " -remove _NET_WM_STATE"},
  };
  for (const auto& way : ways) {
    ASSERT_EQ(std::system((way.minimise + " >/dev/null 2>&1").c_str()), 0) << way.how;
    EXPECT_TRUE(WaitFor([&] { return bg->IsIconic(); })) << way.how << ": background not minimised";
    EXPECT_TRUE(main.IsIconic()) << way.how << ": main window not taken along";
    EXPECT_TRUE(bg->IsVisible()) << way.how;
    ASSERT_EQ(std::system((way.restore + " >/dev/null 2>&1").c_str()), 0) << way.how;
    EXPECT_TRUE(WaitFor([&] { return !bg->IsIconic(); })) << way.how << ": background not restored";
    EXPECT_FALSE(main.IsIconic()) << way.how << ": main window not brought back";
    Pump(50);
    // Still restored once the window system has caught up with our answer.
    EXPECT_FALSE(bg->IsIconic()) << way.how;
  }
  unsigned got = 0;
  EXPECT_TRUE(ScreenShows(at.x + 400, at.y + 300, kMainGrey, &got)) << "main window " << std::hex << got;
  main.Destroy();
}

// Both choosers as they look, for the eye (screenshots in the build folder),
// with the current row marked.
TEST_F(GtkShapedTest, ChoosersAsDrawn) {
  RecordingWnd owner{kOwner};
  ASSERT_TRUE(owner.Create(nullptr, "volan", ui::UIWS_OVERLAPPEDWINDOW, 0, 0, 0, 400, 300));
  owner.ShowWindow(true, true);
  Pump(100);
  const auto shoot = [&](ui::WindowWnd& w, const char* name, const char* currentRow) {
    ASSERT_TRUE(WaitFor([&] {
      GdkWindow* gw = gtk_widget_get_window(ui::CurrentGtk()->HostOf(w)->Widget());
      return gw && gdk_window_is_viewable(gw);
    }));
    Pump(100);
    const ui::Rect r = w.GetClientRect();
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, r.Width(), r.Height());
    cairo_t* cr = cairo_create(s);
    gtk_widget_draw(ui::CurrentGtk()->HostOf(w)->Widget(), cr);
    cairo_destroy(cr);
    const std::filesystem::path out = std::filesystem::path(VOLAN_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(out);
    EXPECT_EQ(cairo_surface_write_to_png(s, (out / (std::string(name) + ".png")).c_str()),
              CAIRO_STATUS_SUCCESS);
    // The current row has the selection colour; white text on it.
    ui::Control* row = w.GetPaintManager()->FindControl(currentRow);
    ASSERT_NE(row, nullptr);
    const ui::Rect rr = row->GetPos();
    cairo_surface_flush(s);
    const auto px = [&](int x, int y) {
      return *reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                               y * cairo_image_surface_get_stride(s) + x * 4) &
             0xFFFFFF;
    };
    int white = 0, selected = 0;
    for (int y = rr.top; y < rr.bottom; ++y)
      for (int x = rr.left; x < rr.right; ++x) {
        white += Near(px(x, y), kWhite, 30);
        selected += Near(px(x, y), 0x3A8EE6, 8);
      }
    EXPECT_GT(selected, rr.Width() * rr.Height() / 3) << name << ": selection colour";
    EXPECT_GT(white, 10) << name << ": text of the current row";
    cairo_surface_destroy(s);
  };
  auto* protocol = new CProtocolWnd("OVPN-UDP", {"PPTP", "L2TP", "OVPN-UDP", "SSTP", "AUTO"});
  protocol->AttachToOwner(owner.pm.FindControl("btnProtocol"));
  protocol->ShowAt(420, 400);
  shoot(*protocol, "protocol_chooser", "OVPN-UDP");
  protocol->Close(1);
  Pump(50);
  auto* route = new CRouteWnd(2);
  route->AttachToOwner(owner.pm.FindControl("btnRoute"));
  route->ShowAt(420, 400);
  shoot(*route, "route_chooser", "route_global");
  route->Close(1);
  Pump(50);
  owner.Destroy();
}

}  // namespace
