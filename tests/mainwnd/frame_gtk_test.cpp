// The main window on the GTK back end under X11, with the 500 nodes the
// devservice generates for a sign-in: the rows reach the screen, the list
// scrolls to its end, and a screenshot lands in the build folder
// (screenshots/main_window_500.png). Needs an X display (CI starts Xvfb):
// without one the test fails.
#include <gtest/gtest.h>

#include <cairo.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../windows/windows_fixture.h"
#include "account/endpoints.h"
#include "accounts.h"
#include "fake_icmp.h"
#include "mainwnd/volan_frame.h"
#include "platform/fs.h"
#include "settings/setting_store.h"
#include "shell/language.h"
#include "shell/paths.h"
#include "ui/backend/gtk/gtk_backend_linux.h"
#include "ui/controls/list.h"
#include "ui/core/window_registry.h"

namespace {

namespace fs = std::filesystem;

void Pump(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  do {
    ui::CurrentGtk()->Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } while (std::chrono::steady_clock::now() < end);
}

// The window as the library draws it.
cairo_surface_t* Drawn(ui::WindowWnd& wnd) {
  const ui::Rect r = wnd.GetClientRect();
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, r.Width(), r.Height());
  cairo_t* cr = cairo_create(s);
  gtk_widget_draw(ui::CurrentGtk()->HostOf(wnd)->Widget(), cr);
  cairo_destroy(cr);
  return s;
}

uint32_t PixelAt(cairo_surface_t* s, int x, int y) {
  cairo_surface_flush(s);
  const unsigned char* d = cairo_image_surface_get_data(s);
  return *reinterpret_cast<const uint32_t*>(d + y * cairo_image_surface_get_stride(s) + x * 4) &
         0xFFFFFF;
}

// Pointer input through the X server, so the back end's own event
// translation is part of what is tested.
void XDo(const std::string& args) {
  (void)std::system(("xdotool " + args + " >/dev/null 2>&1").c_str());
  Pump(40);
}

void MoveTo(ui::Point p) { XDo("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y)); }

int CountNot(cairo_surface_t* s, const ui::Rect& r, uint32_t bg) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (PixelAt(s, x, y) != bg) ++n;
  return n;
}

class FrameGtkTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (ui::CurrentGtk()) return;
    std::string error;
    auto backend = ui::GtkBackend::Create(&error);
    ASSERT_TRUE(backend) << "this test needs an X display: " << error;
    ui::SetBackend(std::move(backend));
  }
  void SetUp() override {
    ASSERT_TRUE(ui::CurrentGtk()) << "no display";
    dir = InstallTestTextsAndSkin();
    // The program's own Chinese texts, as a user sees them.
    fs::copy_file(fs::path(VOLAN_SOURCE_DIR) / "resources/language/chs.lng",
                  fs::path(LanguageDir()) / "chs.lng", fs::copy_options::overwrite_existing);
    LoadLanguage("chs");
    // The shaped window's background image, where the program keeps it.
    fs::create_directories(dir / "skin" / "default");
    fs::copy_file(fs::path(VOLAN_BINARY_DIR) / "skin.dll_extra/skin/default/bg.dll",
                  dir / "skin" / "default" / "bg.dll", fs::copy_options::overwrite_existing);
    fs::create_directories(ConfigDir());
    // The account pane shows a local page.
    const fs::path page = dir / "account.html";
    std::ofstream(page) << "<html><body style='margin:0;font:12px sans-serif;background:#EAF2FE;"
                           "color:#2F6FD0'><p style='margin:8px'>VIP 2027-12-31</p></body></html>";
    const std::string ini = "[URL]\r\nmyURL=" + EncodeUrlValue("file://" + page.string() + "?v=1") +
                            "\r\n";
    ASSERT_TRUE(platform::WriteFileBytes(ConfigDir() + "version.ini", ini));
    Settings().SetUsername("vip");
    Settings().SetPassword("pw");
  }
  void TearDown() override {
    for (int i = 0; i < 20 && !ui::LiveWindows().empty(); ++i) {
      ui::LiveWindows().back()->Destroy();
      Pump(20);
    }
    RemoveTestTextsAndSkin(dir);
  }

  fs::path dir;
};

TEST_F(FrameGtkTest, FiveHundredNodesReachTheScreen) {
  const devservice::AccountData data =
      devservice::LoadAccountData(R"({"generate": {"nodes": 500}})");
  const std::string reply = devservice::AnswerSignIn(
      data, {{"username", "vip"}, {"password", "pw"}, {"locale", "chs"}});
  ASSERT_EQ(reply.rfind("yes|", 0), 0u) << reply.substr(0, 80);

  FrameHooks hooks;
  hooks.quit = [] {};
  hooks.openUrl = [](const std::string&) {};
  auto echoer = std::make_unique<FakeIcmpEchoer>(64);
  // Some nodes answer, the rest time out.
  for (std::uint32_t j = 0; j < 500; j += 3)
    echoer->Script(InetAddr("10.100." + std::to_string(j / 256) + "." + std::to_string(j % 256)),
                   {{true, 20 + j % 90}, {true, 30 + j % 90}, {true, 25}, {true, 28}, {true, 40}});
  auto* frame = new CVolanFrame(reply, std::move(echoer), hooks);
  ui::WindowWnd* owner = frame->Shaped() ? frame->Shaped()->BackgroundWindow() : nullptr;
  ASSERT_TRUE(frame->Create(owner, GetLangText("volanacc"),
                            ui::UIWS_OVERLAPPEDWINDOW | ui::UIWS_VISIBLE, 0, 0, 0, 800, 572));
  if (owner) frame->Shaped()->CenterOnOwner();
  frame->ShowMainWindow();
  Pump(300);
  for (int i = 0; i < 300 && frame->Latency().PendingProbes() > 0; ++i) Pump(10);
  Pump(1500);  // the account page loads

  ui::PaintManager& pm = frame->Manager();
  auto* list = pm.FindControlAs<ui::List>("serverlist");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->GetCount(), 500);
  EXPECT_EQ(list->GetCurSel(), 0);
  EXPECT_EQ(pm.FindControl("curnode")->GetText(), frame->RowText(0, "serv_name"));
  EXPECT_NE(frame->RowText(0, "serv_delay"), "");

  const ui::Rect inner0 = list->GetPos();
  cairo_surface_t* shot = Drawn(*frame);
  const fs::path shots = fs::path(VOLAN_BINARY_DIR) / "screenshots";
  fs::create_directories(shots);
  cairo_surface_write_to_png(shot, (shots / "main_window_500.png").c_str());
  // The first row's name and the title band are drawn.
  const ui::Rect name = frame->RowAt(0)->FindByName("serv_name")->GetPos();
  EXPECT_GT(CountNot(shot, name, 0xEAF2FE), 10) << "first row's name";
  const ui::Rect title = pm.FindControl("main_title")->GetPos();
  EXPECT_GT(CountNot(shot, title, 0x3A86F0), 10) << "title";
  // Rows below the list's bottom are not drawn over the connect strip.
  const ui::Rect conn = pm.FindControl("conn")->GetPos();
  EXPECT_EQ(PixelAt(shot, conn.left + 2, conn.top + 2), 0xF7F9FCu);
  // The list's scroll bar: a thumb drawn at the top of its track.
  const ui::Rect bar = list->GetScrollBarRect(true);
  const ui::Rect thumb = list->GetScrollThumbRect(true);
  ASSERT_FALSE(thumb.IsEmpty());
  EXPECT_EQ(thumb.top, bar.top);
  const uint32_t track = PixelAt(shot, bar.left + 2, bar.bottom - 2);
  EXPECT_EQ(CountNot(shot, thumb, track), thumb.Width() * thumb.Height()) << "thumb drawn";
  cairo_surface_destroy(shot);
  // What the screen shows: the soft background around the window, the colour
  // key's margin see-through.
  const ui::Rect outer = frame->GetWindowRect();
  GdkWindow* root = gdk_get_default_root_window();
  if (GdkPixbuf* pb = gdk_pixbuf_get_from_window(root, outer.left - 20, outer.top - 20,
                                                 outer.Width() + 40, outer.Height() + 40)) {
    gdk_pixbuf_save(pb, (shots / "main_window_500_screen.png").c_str(), "png", nullptr, nullptr);
    g_object_unref(pb);
  }

  // Dragging the thumb halfway down the track scrolls the rows by as much.
  const int range = list->GetScrollRange().cy;
  ASSERT_GT(range, 0);
  const ui::Point grab = thumb.Center();
  const int down = (bar.Height() - thumb.Height()) / 2;
  MoveTo(frame->ClientToScreen(grab));
  XDo("mousedown 1");
  for (int step = 1; step <= 4; ++step)
    MoveTo(frame->ClientToScreen({grab.x, grab.y + down * step / 4}));
  XDo("mouseup 1");
  Pump(100);
  const int scrolled = list->GetScrollPos().cy;
  EXPECT_NEAR(scrolled, static_cast<long>(range) * down / (bar.Height() - thumb.Height()), 40);
  EXPECT_EQ(list->GetScrollThumbRect(true).top, thumb.top + down);
  // The rows now in view are drawn.
  cairo_surface_t* dragged = Drawn(*frame);
  cairo_surface_write_to_png(dragged, (shots / "main_window_500_dragged.png").c_str());
  const int shown = scrolled / 35 + 1;
  const ui::Rect mid = frame->RowAt(shown)->FindByName("serv_name")->GetPos();
  EXPECT_GE(mid.top, inner0.top);
  EXPECT_EQ(frame->RowText(shown, "serv_name"), "节点" + std::to_string(shown));
  EXPECT_GT(CountNot(dragged, mid, 0xFFFFFF), 10) << "row " << shown << " drawn";
  cairo_surface_destroy(dragged);

  // The list scrolls to its last row.
  list->SelectItem(499);
  Pump(100);
  const ui::Rect last = list->GetItemAt(499)->GetPos();
  const ui::Rect inner = list->GetPos();
  EXPECT_LE(last.bottom, inner.bottom);
  EXPECT_GE(last.top, inner.top);
  cairo_surface_t* end = Drawn(*frame);
  cairo_surface_write_to_png(end, (shots / "main_window_500_end.png").c_str());
  cairo_surface_destroy(end);
}

}  // namespace
