// The shared windows on the Win32 back end (under wine in the test
// command): what reaches the window's pixels, screenshots in the build
// folder, registered class names, modal owners and a worker's window.
// Needs a display for wine (CI runs Xvfb): without one the tests fail.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ui/backend/win32/win32_backend_win.h"
#include "ui/core/window_registry.h"
#include "win32_probe.h"
#include "windows/about_frame.h"
#include "windows/menu_wnd.h"
#include "windows/pop_box.h"
#include "windows_fixture.h"

namespace {

// These skin colours are only compared through IsNear, within 6 per channel.
const Rgb kTitleBand = Hex(0x3A86F0);
const Rgb kWhite = Hex(0xFFFFFF);
const Rgb kBorder = Hex(0x2F6FD0);
const Rgb kBtnHot = Hex(0x5A9BF5);
const Rgb kMenuHot = Hex(0xE8F1FE);

bool HasWindowOf(const std::string& cls) {
  for (ui::WindowWnd* w : ui::LiveWindows())
    if (w->GetWindowClassName() == cls) return true;
  return false;
}

class Win32WindowsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The backend is created once per process; a later suite reuses it.
    if (ui::CurrentWin32()) return;
    std::string error;
    auto backend = ui::Win32Backend::Create(&error);
    ASSERT_TRUE(backend) << error;
    ui::SetBackend(std::move(backend));
  }
  void SetUp() override {
    ASSERT_TRUE(ui::CurrentWin32());
    dir = InstallTestTextsAndSkin();
    // Each test starts with the pointer at the same screen point, so hot states come only from the
    // test's own moves.
    MoveTo({1270, 1010});
  }
  void TearDown() override {
    // Windows are destroyed from the end of the list with a pump after each one, so their messages
    // run; the cap of 20 rounds stops teardown if a window never leaves the list.
    for (int i = 0; i < 20 && !ui::LiveWindows().empty(); ++i) {
      ui::LiveWindows().back()->Destroy();
      PumpFor(20);
    }
    RemoveTestTextsAndSkin(dir);
  }
  std::filesystem::path dir;
};

TEST_F(Win32WindowsTest, MessageBoxReachesTheWindowAndRepaintsChanges) {
  auto* box = new CPopBox("okcancel", "Connection lost");
  ASSERT_TRUE(box->ShowBox(nullptr));
  // Waiting for the first paint comes before any pixel check.
  ASSERT_TRUE(ScreenShows(*box, {5, 18}, kTitleBand)) << "title band never painted";
  EXPECT_EQ(ClassOf(*box), "PopBox");
  // Undecorated: the client area is the whole window.
  RECT wr{}, cr{};
  GetWindowRect(HwndOf(*box), &wr);
  GetClientRect(HwndOf(*box), &cr);
  EXPECT_EQ(wr.right - wr.left, cr.right);
  EXPECT_EQ(wr.bottom - wr.top, cr.bottom);
  // Drawn paints the tree directly, separate from whatever the window currently shows.
  Pixels drawn = Drawn(*box);
  drawn.Save("win32_popbox_okcancel");
  ui::Control* ok = box->GetPaintManager()->FindControl("ok");
  ui::Control* text = box->GetPaintManager()->FindControl("text");
  ASSERT_TRUE(ok && text);
  const ui::Rect okr = ok->GetPos();
  EXPECT_PRED2(IsNear, drawn.At(5, 18), kTitleBand);
  EXPECT_PRED2(IsNear, drawn.At(5, 100), kWhite);
  EXPECT_PRED2(IsNear, drawn.At(0, 100), kBorder);
  EXPECT_PRED2(IsNear, drawn.At(okr.left + 5, okr.top + 5), kTitleBand) << "ok button image";
  // The label is found as pixels unlike the button colour inside the button rect shrunk by its
  // margins.
  EXPECT_GT(drawn.CountUnlike(okr.Deflate({8, 6, 8, 6}), kTitleBand), 10) << "ok label";
  EXPECT_GT(drawn.CountUnlike(text->GetPos(), kWhite), 20) << "message text";
  EXPECT_GT(drawn.CountUnlike({14, 4, 120, 32}, kTitleBand), 10) << "title text";

  // What the window shows matches the drawing.
  Pixels screen = OnScreen(*box);
  ASSERT_TRUE(screen.Valid());
  screen.Save("win32_popbox_okcancel_window");
  EXPECT_PRED2(IsNear, screen.At(okr.left + 5, okr.top + 5), kTitleBand);
  EXPECT_GT(screen.CountUnlike(text->GetPos(), kWhite), 20);

  // A changed text reaches the window only through a repaint.
  text->SetText("");
  // The text area turns fully white only after the window is repainted, which shows that SetText
  // invalidates it.
  EXPECT_TRUE(WaitFor([&] { return OnScreen(*box).CountUnlike(text->GetPos(), kWhite) == 0; }));
  // Hot state: the pointer over the button swaps its image.
  const ui::Rect oks = ScreenRectOf(*box, "ok");
  MoveTo({oks.left + 40, oks.top + 14});
  EXPECT_TRUE(ScreenShows(*box, {okr.left + 5, okr.top + 5}, kBtnHot)) << "hot image";
  // A press on the title band is a caption hit: the window system moves it.
  const ui::Rect before = box->GetWindowRect();
  SendMessageW(HwndOf(*box), WM_NCHITTEST, 0, MAKELPARAM(before.left + 60, before.top + 10));
  EXPECT_EQ(SendMessageW(HwndOf(*box), WM_NCHITTEST, 0, MAKELPARAM(before.left + 60, before.top + 10)),
            HTCAPTION);
  // A real click on OK closes the box.
  ClickAt({oks.left + 40, oks.top + 14});
  // OK closes and destroys the box, emptying the registry.
  EXPECT_TRUE(WaitFor([&] { return ui::LiveWindows().empty(); }));
}

TEST_F(Win32WindowsTest, AboutDialogRunsModallyAndItsOwnerIsDisabledMeanwhile) {
  RecordingWnd owner(R"(<Window size="500,360"><VerticalLayout bkcolor="#FFF0F0F0"/></Window>)");
  ASSERT_TRUE(owner.Create(nullptr, "volan", ui::UIWS_OVERLAPPEDWINDOW, 0, 0, 0, 500, 360));
  owner.ShowWindow(true, true);
  PumpFor(50);
  bool seen = false;
  // `look` runs from timers dispatched by the modal loop inside Run and reschedules itself every
  // 50 ms until the About frame is visible; it then checks the frame and clicks close, which ends
  // Run.
  std::function<void()> look = [&] {
    for (ui::WindowWnd* w : ui::LiveWindows()) {
      if (w->GetWindowClassName() != "AboutFrame" || !w->IsVisible()) continue;
      Pixels drawn = Drawn(*w);
      drawn.Save("win32_about");
      OnScreen(*w).Save("win32_about_window");
      const ui::Rect lr = w->GetPaintManager()->FindControl("logo")->GetPos();
      EXPECT_PRED2(IsNear, drawn.At(lr.left + 32, lr.top + 8), kTitleBand);
      EXPECT_PRED2(IsNear, drawn.At(5, 18), kTitleBand);
      EXPECT_GT(drawn.CountUnlike(w->GetPaintManager()->FindControl("des1")->GetPos(), kWhite), 10);
      EXPECT_EQ(ClassOf(*w), "AboutFrame");
      // This is checked while the modal loop is still running, because `look` runs from inside it.
      EXPECT_FALSE(IsWindowEnabled(HwndOf(owner))) << "owner enabled during the modal loop";
      EXPECT_EQ(GetWindow(HwndOf(*w), GW_OWNER), HwndOf(owner));
      seen = true;
      ClickAt(w->ClientToScreen(w->GetPaintManager()->FindControl("closebtn")->GetPos().Center()));
      return;
    }
    After(50, look);
  };
  After(50, look);
  // A result of 1 here is what the close button makes Run return, since `look` clicks it.
  EXPECT_EQ(CAboutFrame::Run(&owner), 1);
  EXPECT_TRUE(seen);
  PumpFor(50);
  // After Run returns, the owner must be enabled again.
  EXPECT_TRUE(IsWindowEnabled(HwndOf(owner)));
  EXPECT_EQ(GetActiveWindow(), HwndOf(owner)) << "the focus went back to the owner";
  owner.Destroy();
}

// A worker thread's window is an HWND of that thread, run by its own loop.
TEST_F(Win32WindowsTest, WorkerThreadRunsAModalBox) {
  std::atomic<int> result{0};
  std::atomic<bool> done{false};
  std::atomic<CPopBox*> shown{nullptr};
  std::atomic<DWORD> worker_id{0};
  std::thread worker([&] {
    worker_id = GetCurrentThreadId();
    // The box is created on the worker, so its HWND belongs to the worker thread and ShowModal
    // runs that thread's loop.
    auto* box = new CPopBox("okcancel", "From a worker");
    if (box->ShowBox(nullptr)) {
      shown = box;
      result = box->ShowModal();
    } else {
      delete box;
      // -1 marks a failed ShowBox, so it cannot be confused with a button result.
      result = -1;
    }
    done = true;
  });
  ASSERT_TRUE(WaitFor([&] { return shown.load() && shown.load()->IsVisible(); }));
  CPopBox* box = shown.load();
  // Checks that the window belongs to the worker thread, not the main one.
  EXPECT_EQ(GetWindowThreadProcessId(HwndOf(*box), nullptr), worker_id.load());
  ASSERT_TRUE(ScreenShows(*box, {5, 18}, kTitleBand));
  OnScreen(*box).Save("win32_popbox_worker");
  EXPECT_EQ(ClassOf(*box), "PopBox");
  const ui::Rect ok = ScreenRectOf(*box, "ok");
  // SendInput goes to the window under the pointer whatever its thread, so the worker's loop
  // receives this click.
  ClickAt({ok.left + 40, ok.top + 14});
  EXPECT_TRUE(WaitFor([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(result, 1) << "the click on OK reached the worker's box";
}

constexpr const char* kOwner = R"(<Window size="600,400">
  <VerticalLayout bkcolor="#FFF0F0F0"><HorizontalLayout height="30"><Button name="menubtn" width="40"/></HorizontalLayout></VerticalLayout>
</Window>)";

TEST_F(Win32WindowsTest, MenuHighlightsUnderThePointerAndClosesWhenActivationLeaves) {
  RecordingWnd owner(kOwner);
  ASSERT_TRUE(owner.Create(nullptr, "volan", ui::UIWS_OVERLAPPEDWINDOW, 0, 0, 0, 600, 400));
  owner.ShowWindow(true, true);
  // The owner's background must be painted before the menu opens over it.
  ASSERT_TRUE(ScreenShows(owner, {300, 200}, Hex(0xF0F0F0)));
  auto* menu = new CMenuWnd();
  menu->AttachToOwner(owner.pm.FindControl("menubtn"));
  menu->ShowAt(100, 40);
  ASSERT_TRUE(ScreenShows(*menu, {70, 3}, kWhite)) << "menu never painted";
  EXPECT_EQ(ClassOf(*menu), "MenuWnd");
  EXPECT_TRUE(GetWindowLongW(HwndOf(*menu), GWL_EXSTYLE) & WS_EX_TOOLWINDOW) << "off the taskbar";
  Drawn(*menu).Save("win32_menu");
  const ui::Rect help = ScreenRectOf(*menu, "menu_Help");
  const ui::Rect helpc = menu->GetPaintManager()->FindControl("menu_Help")->GetPos();
  MoveTo({help.left + 100, help.top + 15});
  EXPECT_TRUE(ScreenShows(*menu, {helpc.left + 4, helpc.top + 4}, kMenuHot)) << "hover band";
  OnScreen(*menu).Save("win32_menu_hot");
  EXPECT_TRUE(menu->IsVisible());
  // A click on the owner, outside the menu: activation leaves, it closes.
  ClickAt(owner.ClientToScreen({400, 300}));
  // The menu's window leaves the registry once it closes, while the owner stays alive.
  EXPECT_TRUE(WaitFor([&] { return !HasWindowOf("MenuWnd"); })) << "menu still open";
  EXPECT_TRUE(owner.IsWindow());
  owner.Destroy();
}

}  // namespace
