// The shared windows on the GTK back end under X11: what reaches the screen,
// screenshots in the build folder, window classes and the drop-down's grab.
// Needs an X display (CI starts Xvfb): without one the tests fail.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "ui/backend/gtk/gtk_backend_linux.h"
#include "ui/controls/label.h"
#include "ui/core/container.h"
#include "ui/core/window_registry.h"
#include "windows/about_frame.h"
#include "windows/menu_wnd.h"
#include "windows/pop_box.h"
#include "windows/setting_wnd.h"
#include "windows/window_rules.h"
#include "fakes/fake_system_tools.h"
#include "platform/fs.h"
#include "settings/setting_store.h"
#include "shell/language.h"
#include "shell/paths.h"
#include "gtk_windows_fixture.h"
#include "x11_probe.h"

namespace {

// A colour as three 0–255 channels; the tests compare colours through Near with a tolerance, not
// with this exact ==.
struct Rgb {
  int r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// Lets gtest print an Rgb as "(r,g,b)", both in failure messages such as the corner probes below
// and when a predicate assertion fails.
[[maybe_unused]] std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

// Splits 0xRRGGBB into channels. For example, 0x3A86F0 gives (58,134,240). The top byte is
// dropped, so the unused high byte of a cairo RGB24 pixel never affects the result.
Rgb Hex(uint32_t c) { return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)}; }

// True only when every channel is within tol of the other, inclusive. With tol 6, (58,134,240) and
// (64,128,246) match, but (65,134,240) does not.
bool Near(const Rgb& a, const Rgb& b, int tol) {
  return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}
// The default tolerance of 6 absorbs small rounding differences between the drawing and the X
// server's copy.
bool Near(const Rgb& a, const Rgb& b) { return Near(a, b, 6); }
// A plain, non-overloaded name, so EXPECT_PRED2 can take it; the overloaded Near cannot be passed
// as a predicate without a cast.
bool IsNear(const Rgb& a, const Rgb& b) { return Near(a, b, 6); }

// Pixels of a window, from its drawing or from the screen.
class Pixels {
 public:
  // Takes ownership of the surface. A null surface stands for a failed screen capture, and Valid()
  // then reports false.
  explicit Pixels(cairo_surface_t* s) : s_(s) {}
  // The move leaves the source null, so exactly one destructor frees the surface. Declaring a move
  // constructor also deletes the implicit copy, so a Pixels cannot be copied.
  Pixels(Pixels&& o) noexcept : s_(o.s_) { o.s_ = nullptr; }
  ~Pixels() {
    if (s_) cairo_surface_destroy(s_);
  }
  bool Valid() const { return s_ != nullptr; }
  // Width, Height and At need a valid surface; check Valid() first when the surface came from
  // OnScreen.
  int Width() const { return cairo_image_surface_get_width(s_); }
  int Height() const { return cairo_image_surface_get_height(s_); }
  Rgb At(int x, int y) const {
    cairo_surface_flush(s_);
    const unsigned char* d = cairo_image_surface_get_data(s_);
    const uint32_t p =
        *reinterpret_cast<const uint32_t*>(d + y * cairo_image_surface_get_stride(s_) + x * 4);
    return Hex(p);
  }
  // Pixels in `r` far from `bg` (text, an icon).
  int CountUnlike(const ui::Rect& r, const Rgb& bg) const {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (!Near(At(x, y), bg, 40)) ++n;
    return n;
  }
  // Writes name.png into the build folder's screenshots directory, creating the directory if
  // needed. A repeated name writes to the same file.
  void Save(const std::string& name) const {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(VOLAN_BINARY_DIR) / "screenshots";
    fs::create_directories(dir);
    cairo_surface_write_to_png(s_, (dir / (name + ".png")).c_str());
  }

 private:
  // The owned image surface, or null after a failed capture or a move.
  cairo_surface_t* s_;
};

class GtkWindowsTest : public GtkWindowsFixture {
 protected:
  // The window as the library draws it now (always right, whatever covers it).
  static Pixels Drawn(ui::WindowWnd& wnd) {
    // Renders the widget into an off-screen RGB24 surface of client size. The result depends only
    // on the library's painting, not on mapping, stacking or whether the X server has been
    // repainted.
    const ui::Rect r = wnd.GetClientRect();
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, r.Width(), r.Height());
    cairo_t* cr = cairo_create(s);
    gtk_widget_draw(WidgetOf(wnd), cr);
    cairo_destroy(cr);
    return Pixels(s);
  }
  // What the X server shows: stale when a change was never repainted.
  static Pixels OnScreen(ui::WindowWnd& wnd) {
    // The GdkWindow is null until the widget is realised; in that case, or when the read-back
    // fails, an invalid Pixels is returned and callers retry.
    GdkWindow* gw = gtk_widget_get_window(WidgetOf(wnd));
    const ui::Rect r = wnd.GetClientRect();
    GdkPixbuf* pb = gw ? gdk_pixbuf_get_from_window(gw, 0, 0, r.Width(), r.Height()) : nullptr;
    if (!pb) return Pixels(nullptr);
    // Copies the server's pixbuf into an RGB24 cairo surface so that At and CountUnlike read both
    // kinds of capture the same way; the pixbuf is released right after.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, r.Width(), r.Height());
    cairo_t* cr = cairo_create(s);
    gdk_cairo_set_source_pixbuf(cr, pb, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    g_object_unref(pb);
    return Pixels(s);
  }
  // Takes a fresh capture on every try of WaitFor, because mapping and repainting reach the server
  // asynchronously. The size check covers a window that is not yet at full size.
  static bool ScreenShows(ui::WindowWnd& wnd, ui::Point p, Rgb want) {
    return WaitFor([&] {
      Pixels px = OnScreen(wnd);
      return px.Valid() && p.x < px.Width() && p.y < px.Height() && Near(px.At(p.x, p.y), want);
    });
  }
  static std::string WmClass(ui::WindowWnd& wnd) {
    return WmClassOf(gtk_widget_get_window(WidgetOf(wnd)));
  }
  // Converts the control's client-space rect into screen coordinates for xdotool. An unknown
  // control gives an empty rect at the client origin.
  static ui::Rect ScreenRectOf(ui::WindowWnd& wnd, const char* control) {
    ui::Control* c = wnd.GetPaintManager()->FindControl(control);
    const ui::Rect r = c ? c->GetPos() : ui::Rect{};
    const ui::Point tl = wnd.ClientToScreen({r.left, r.top});
    return {tl.x, tl.y, tl.x + r.Width(), tl.y + r.Height()};
  }
};

// The skin colours the probes expect; Near allows each of them 6 per channel.
const Rgb kTitleBand = Hex(0x3A86F0);
const Rgb kWhite = Hex(0xFFFFFF);
const Rgb kBorder = Hex(0x2F6FD0);
const Rgb kBtnHot = Hex(0x5A9BF5);
const Rgb kMenuHot = Hex(0xE8F1FE);

TEST_F(GtkWindowsTest, MessageBoxReachesTheScreenAndRepaintsChanges) {
  auto* box = new CPopBox("okcancel", "Connection lost");
  ASSERT_TRUE(box->ShowBox(nullptr));
  // Drawing is inspected only after the title band is really on screen, so the window is mapped
  // and painted once before any probes run.
  ASSERT_TRUE(ScreenShows(*box, {5, 18}, kTitleBand)) << "title band never painted";
  EXPECT_EQ(WmClass(*box), "PopBox/PopBox");
  Pixels drawn = Drawn(*box);
  drawn.Save("popbox_okcancel");
  ui::Control* ok = box->GetPaintManager()->FindControl("ok");
  ui::Control* text = box->GetPaintManager()->FindControl("text");
  ASSERT_TRUE(ok && text);
  // The control's rect is in client coordinates, so it indexes both Drawn and OnScreen captures,
  // which both start at the client origin.
  const ui::Rect okr = ok->GetPos();
  // Probes: background, frame, button image, texts present.
  EXPECT_PRED2(IsNear, drawn.At(5, 18), kTitleBand);
  EXPECT_PRED2(IsNear, drawn.At(5, 100), kWhite);
  // Column 0 is the window's frame line, not its white body.
  EXPECT_PRED2(IsNear, drawn.At(0, 100), kBorder);
  EXPECT_PRED2(IsNear, drawn.At(okr.left + 5, okr.top + 5), kTitleBand) << "ok button image";
  // The button rect is shrunk on every side so that only its middle, where the caption sits, is
  // counted against the image colour.
  EXPECT_GT(drawn.CountUnlike(okr.Deflate({8, 6, 8, 6}), kTitleBand), 10) << "ok label";
  EXPECT_GT(drawn.CountUnlike(text->GetPos(), kWhite), 20) << "message text";
  // The band from x 14 to 120 and y 4 to 32 holds the title text over the title colour.
  EXPECT_GT(drawn.CountUnlike({14, 4, 120, 32}, kTitleBand), 10) << "title text";

  // The screen matches the drawing.
  Pixels screen = OnScreen(*box);
  ASSERT_TRUE(screen.Valid());
  EXPECT_PRED2(IsNear, screen.At(okr.left + 5, okr.top + 5), kTitleBand);

  // A changed text reaches the screen only through a repaint.
  const int before = screen.CountUnlike(text->GetPos(), kWhite);
  // Emptying the text changes nothing on screen by itself; the poll passes only once the library
  // has invalidated and repainted that area.
  text->SetText("");
  EXPECT_TRUE(WaitFor([&] { return OnScreen(*box).CountUnlike(text->GetPos(), kWhite) == 0; }))
      << "had " << before << " text pixels";
  // Hot state: the pointer over the button swaps its image on screen.
  const ui::Rect oks = ScreenRectOf(*box, "ok");
  // Xdotool returns the command's exit status, so 0 means the pointer was moved. The point
  // (left+40, top+14) lies inside the button.
  ASSERT_EQ(Xdotool("mousemove " + std::to_string(oks.left + 40) + " " + std::to_string(oks.top + 14)), 0);
  EXPECT_TRUE(ScreenShows(*box, {okr.left + 5, okr.top + 5}, kBtnHot)) << "hot image";
  Drawn(*box).Save("popbox_okcancel_hot");
  // A real click on OK closes the box.
  ASSERT_EQ(Xdotool("click 1"), 0);
  // The box was allocated with new and is never deleted here; the check is that clicking OK ends
  // it and removes it from the live-window list.
  EXPECT_TRUE(WaitFor([&] { return ui::LiveWindows().empty(); }));
  // Parks the pointer far away so the next test does not start with something under it in its hot
  // state.
  Xdotool("mousemove 1270 1010");
}

// CAboutFrame::Run blocks in its own modal loop, so the checks run from a 50 ms GLib timeout
// dispatched inside that loop.
TEST_F(GtkWindowsTest, AboutDialogRunsModally) {
  int result = 0;
  bool seen = false;
  // Look at the dialog from inside its modal loop, then close it.
  guint source = g_timeout_add(
      50,
      [](gpointer data) -> gboolean {
        auto* flag = static_cast<bool*>(data);
        for (ui::WindowWnd* w : ui::LiveWindows()) {
          if (w->GetWindowClassName() != "AboutFrame") continue;
          GdkWindow* gw = gtk_widget_get_window(WidgetOf(*w));
          // Waits until the dialog is mapped and viewable; G_SOURCE_CONTINUE tries again on the
          // next tick.
          if (!gw || !gdk_window_is_viewable(gw)) return G_SOURCE_CONTINUE;
          Pixels drawn = Drawn(*w);
          drawn.Save("about");
          ui::Control* logo = w->GetPaintManager()->FindControl("logo");
          const ui::Rect lr = logo->GetPos();
          // Logo drawn, title band, texts.
          EXPECT_PRED2(IsNear, drawn.At(lr.left + 32, lr.top + 8), kTitleBand);
          EXPECT_PRED2(IsNear, drawn.At(5, 18), kTitleBand);
          EXPECT_GT(drawn.CountUnlike(w->GetPaintManager()->FindControl("des1")->GetPos(), kWhite), 10);
          EXPECT_EQ(WmClass(*w), "AboutFrame/AboutFrame");
          *flag = true;
          // Close(1) ends the modal loop, and Run returns that 1 (checked below). Returning REMOVE
          // detaches the timeout.
          w->Close(1);
          return G_SOURCE_REMOVE;
        }
        return G_SOURCE_CONTINUE;
      },
      &seen);
  result = CAboutFrame::Run(nullptr);
  // If the callback never saw the dialog, the timeout is still attached and holds &seen, a stack
  // address; it is removed so it cannot fire in a later test. When seen is true, the source has
  // already removed itself.
  if (!seen) g_source_remove(source);
  EXPECT_TRUE(seen);
  EXPECT_EQ(result, 1);
}

// A modal box run by a worker thread: GTK works on the main thread only, so
// the worker's calls run there and the worker paints into an image.
TEST_F(GtkWindowsTest, WorkerThreadRunsAModalBox) {
  // Shared by the worker and the main thread, hence atomic.
  std::atomic<int> result{0};
  std::atomic<bool> done{false};
  std::atomic<CPopBox*> shown{nullptr};
  std::thread worker([&] {
    auto* box = new CPopBox("okcancel", "From a worker");
    if (box->ShowBox(nullptr)) {
      // The box is published only after ShowBox succeeded, so the timeout never works on a box
      // that failed to show.
      shown = box;
      result = box->ShowModal();
    } else {
      delete box;
      result = -1;
    }
    done = true;
    // Without a wakeup, an idle main loop might not return to the predicate passed to RunLoop
    // until some other event arrives.
    g_main_context_wakeup(nullptr);  // the main loop re-checks `done`
  });
  bool checked = false;
  guint source = 0;
  // A capture-less lambda converts to a GSourceFunc, so its state travels through one pointer. ctx
  // lives on this stack frame until the source is removed.
  struct Ctx {
    std::atomic<CPopBox*>* shown;
    bool* checked;
  } ctx{&shown, &checked};
  source = g_timeout_add(50, [](gpointer data) -> gboolean {
    auto* c = static_cast<Ctx*>(data);
    CPopBox* box = c->shown->load();
    if (!box) return G_SOURCE_CONTINUE;
    GdkWindow* gw = gtk_widget_get_window(WidgetOf(*box));
    if (!gw || !gdk_window_is_viewable(gw)) return G_SOURCE_CONTINUE;
    Pixels drawn = Drawn(*box);
    drawn.Save("popbox_worker");
    EXPECT_PRED2(IsNear, drawn.At(5, 18), kTitleBand);
    EXPECT_PRED2(IsNear, drawn.At(5, 100), kWhite);
    EXPECT_EQ(WmClass(*box), "PopBox/PopBox");
    const ui::Rect ok = ScreenRectOf(*box, "ok");
    // A single xdotool call moves the pointer onto OK and clicks it. The click must reach the box
    // that the worker's ShowModal is waiting on.
    EXPECT_EQ(Xdotool("mousemove " + std::to_string(ok.left + 40) + " " +
                      std::to_string(ok.top + 14) + " click 1"),
              0);
    *c->checked = true;
    return G_SOURCE_REMOVE;
  }, &ctx);
  // Runs the GTK main loop here until the worker finishes. The worker's forwarded GTK calls and
  // the probing timeout are both dispatched from this loop.
  Gtk().RunLoop([&] { return done.load(); });
  worker.join();
  if (!checked) g_source_remove(source);
  EXPECT_TRUE(checked);
  EXPECT_EQ(result, 1) << "the click on OK reached the worker's box";
  Xdotool("mousemove 1270 1010");
}

// A plain owner window with a 40-pixel button at the top left for the menu to attach to.
constexpr const char* kOwner = R"(<Window size="600,400">
  <VerticalLayout bkcolor="#FFF0F0F0"><HorizontalLayout height="30"><Button name="menubtn" width="40"/></HorizontalLayout></VerticalLayout>
</Window>)";

TEST_F(GtkWindowsTest, MenuHighlightsUnderThePointerAndClosesOnAClickOutside) {
  // Moves the pointer out of the way first, so no entry starts out hot when the menu opens.
  Xdotool("mousemove 1270 1010");
  RecordingWnd owner(kOwner);
  ASSERT_TRUE(owner.Create(nullptr, "volan", ui::UIWS_OVERLAPPEDWINDOW, 0, 0, 0, 600, 400));
  owner.ShowWindow(true, true);
  ASSERT_TRUE(ScreenShows(owner, {300, 200}, Hex(0xF0F0F0)));
  auto* menu = new CMenuWnd();
  // The menu is tied to the owner's button before it is shown at (100, 40).
  menu->AttachToOwner(owner.pm.FindControl("menubtn"));
  menu->ShowAt(100, 40);
  ASSERT_TRUE(ScreenShows(*menu, {70, 3}, kWhite)) << "menu never painted";
  EXPECT_EQ(WmClass(*menu), "MenuWnd/MenuWnd");
  Drawn(*menu).Save("menu");
  // Hover the third entry: its band shows the hot image.
  const ui::Rect help = ScreenRectOf(*menu, "menu_Help");
  // The control's client rect is kept for pixel probes; the screen rect taken above is for moving
  // the pointer.
  const ui::Rect helpc = menu->GetPaintManager()->FindControl("menu_Help")->GetPos();
  ASSERT_EQ(Xdotool("mousemove " + std::to_string(help.left + 100) + " " +
                    std::to_string(help.top + 15)),
            0);
  EXPECT_TRUE(ScreenShows(*menu, {helpc.left + 4, helpc.top + 4}, kMenuHot)) << "hover band";
  Drawn(*menu).Save("menu_hot");
  EXPECT_TRUE(menu->IsVisible()) << "moving onto the menu must not close it";
  // A click far outside: the grab delivers it to the menu, which closes.
  ASSERT_EQ(Xdotool("mousemove 900 700 click 1"), 0);
  EXPECT_TRUE(WaitFor([&] {
    for (ui::WindowWnd* w : ui::LiveWindows())
      if (w->GetWindowClassName() == "MenuWnd") return false;
    return true;
  })) << "menu still open";
  // Closing the menu must not take its owner down.
  EXPECT_TRUE(owner.IsWindow());
  owner.Destroy();
}


// An owner with no main window: the setting frame has no parent, and changing the language or
// signing in again does nothing.
class NoMainWindow : public SettingFrameOwner {
 public:
  ui::WindowWnd* SettingParent() override { return nullptr; }
  void ApplyLanguage(const std::string&) override {}
  void StartRelogin(RefreshRequest) override {}
};

TEST_F(GtkWindowsTest, SettingWindowDrawsItsSections) {
  // The shipped English texts.
  ASSERT_TRUE(platform::WriteFileBytes(
      LanguageDir() + "eng.lng",
      platform::ReadFileBytes(std::string(VOLAN_SOURCE_DIR) + "/resources/language/eng.lng").value_or("")));
  LoadLanguage("eng");
  ScopedSystemTools tools;
  SettingStore store(platform::PathToUtf8(dir / "unused.ini"));
  // Sets only remember-password and reconnect, plus a DNS list; auto-start stays unset, so its box
  // must draw empty.
  store.LoadFromText("[Setting]\r\nrember_pw=1\r\nreconn=1\r\ndefaultdns=8.8.8.8,1.1.1.1\r\n");
  NoMainWindow owner;
  auto* f = new CSettingFrame(owner, store);
  ASSERT_TRUE(windows::CreateDialogOver(*f, nullptr));
  f->ShowWindow(true, true);
  ASSERT_TRUE(ScreenShows(*f, {5, 18}, kTitleBand)) << "title band never painted";
  EXPECT_EQ(WmClass(*f), "SettingFrame/SettingFrame");
  Pixels drawn = Drawn(*f);
  drawn.Save("setting");
  ui::PaintManager& pm = *f->GetPaintManager();
  // The remembered password shows ticked (the box is filled), sign-in unticked.
  const ui::Rect rem = pm.FindControl("remepwdopt")->GetPos();
  const ui::Rect aut = pm.FindControl("autoopt")->GetPos();
  // The point (12, 12) inside the option shows the filled tick colour when selected and white when
  // not.
  EXPECT_PRED2(IsNear, drawn.At(rem.left + 12, rem.top + 12), kTitleBand) << "ticked box";
  EXPECT_PRED2(IsNear, drawn.At(aut.left + 12, aut.top + 12), kWhite) << "empty box";
  for (const char* label : {"remepwdlabel", "autorunalbel", "language", "normal_opt", "ok"}) {
    const ui::Rect r = pm.FindControl(label)->GetPos();
    // Each label is compared with its own pixel at (1, 1), because the sections do not share one
    // background.
    EXPECT_GT(drawn.CountUnlike(r, drawn.At(r.left + 1, r.top + 1)), 10) << label << " has no text";
  }
  // A real click on the tools tab scrolls to the tools section.
  const ui::Rect tab = ScreenRectOf(*f, "tools_opt");
  ASSERT_EQ(Xdotool("mousemove " + std::to_string(tab.left + 20) + " " + std::to_string(tab.top + 10) +
                    " click 1"),
            0);
  auto* area = dynamic_cast<ui::Container*>(pm.FindControl("area"));
  ASSERT_NE(area, nullptr);
  // Polls until the scroll area's vertical position is 585, the position expected for the tools
  // section, and prints the actual position on failure.
  EXPECT_TRUE(WaitFor([&] { return area->GetScrollPos().cy == 585; })) << area->GetScrollPos().cy;
  // Moves the pointer away and pumps, so no hover highlight remains in the screenshot of the tools
  // section.
  Xdotool("mousemove 1270 1010");
  Pump(100);
  Pixels tools_drawn = Drawn(*f);
  tools_drawn.Save("setting_tools");
  const ui::Rect hosts = pm.FindControl("hostsbtn")->GetPos();
  EXPECT_GT(tools_drawn.CountUnlike(hosts.Deflate({10, 6, 10, 6}), tools_drawn.At(hosts.left + 4, hosts.top + 4)), 10)
      << "hosts button caption";
  // Closing with 1 ends the frame, and it leaves the live-window list.
  f->Close(1);
  EXPECT_TRUE(WaitFor([&] { return ui::LiveWindows().empty(); }));
}

// Round corners cut the window the moment they are set, and again at once
// after a resize: the screen shows what lies under a corner without waiting
// for something else to repaint the window.
TEST_F(GtkWindowsTest, RoundCornersCutTheWindowAtOnce) {
  const Rgb green = Hex(0x00C000);
  // The green window sits underneath, 20 pixels up and left of the white one. It spans (180,180)
  // to (580,480), so it covers the white window's corners both at 300×200 and after the resize to
  // 340×230, which reaches (540,430).
  RecordingWnd under(R"(<Window size="400,300"><VerticalLayout bkcolor="#FF00C000"/></Window>)");
  RecordingWnd top(R"(<Window size="300,200"><VerticalLayout bkcolor="#FFFFFFFF"/></Window>)");
  const ui::Point at{200, 200};
  ASSERT_TRUE(under.Create(nullptr, "under", ui::UIWS_POPUP, 0, at.x - 20, at.y - 20, 400, 300));
  under.ShowWindow(true, false);
  ASSERT_TRUE(top.Create(nullptr, "top", ui::UIWS_POPUP, 0, at.x, at.y, 300, 200));
  top.ShowWindow(true, false);
  // Reads one pixel of the whole screen at screen coordinates, whatever window is on top there.
  auto screen = [](int x, int y) {
    unsigned rgb = 0;
    EXPECT_TRUE(ScreenPixel(x, y, &rgb));
    return Hex(rgb);
  };
  auto shows = [&](int x, int y, const Rgb& want) {
    return WaitFor([&] { return Near(screen(x, y), want); }, 1000);
  };
  // Both extreme pixels, (200,200) and (499,399), are white while the window is still square.
  ASSERT_TRUE(shows(at.x, at.y, kWhite) && shows(at.x + 299, at.y + 199, kWhite)) << "square window";
  // Lets all pending paints finish, so a later repaint cannot be what makes the corners appear.
  Pump(200);  // nothing left to paint

  // Right after the 12×12 rounding is set, both corner pixels must show the green window beneath,
  // with no further paint needed.
  top.GetHost()->SetRoundRegion({12, 12});
  EXPECT_TRUE(shows(at.x, at.y, green)) << "top-left corner still drawn: " << screen(at.x, at.y);
  EXPECT_TRUE(shows(at.x + 299, at.y + 199, green)) << "bottom-right corner";
  EXPECT_TRUE(shows(at.x + 150, at.y + 100, kWhite)) << "inside";

  // The new bottom-right pixel (539,429) must be cut again. The old corner (499,399) is now inside
  // the window, and (530,315) lies on the new right edge at mid-height.
  top.ResizeClient(340, 230);
  EXPECT_TRUE(shows(at.x + 339, at.y + 229, green)) << "new corner: " << screen(at.x + 339, at.y + 229);
  EXPECT_TRUE(shows(at.x + 299, at.y + 199, kWhite)) << "old corner is inside now";
  EXPECT_TRUE(shows(at.x + 330, at.y + 115, kWhite)) << "new edge";
}

}  // namespace
