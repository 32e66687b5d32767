// The shaped background window on the headless back end: creation, the
// attached main window following it, the image and the centring rule.
#include <filesystem>

#include "platform/fs.h"
#include "ui/backend/headless/headless_backend.h"
#include "windows/irregular_window.h"
#include "windows_fixture.h"

namespace {

// The main window's layout at the image's 800×572 size, with one button for the click check.
constexpr const char* kMain = R"(<Window size="800,572">
  <VerticalLayout bkcolor="#FFF0F0F0"><Button name="btn_connect" height="40"/></VerticalLayout>
</Window>)";

// The background image as the build places it under the binary folder.
std::string BuiltBackground() {
  return (std::filesystem::path(VOLAN_BINARY_DIR) / "skin.dll_extra" / "skin" / "default" / "bg.dll")
      .string();
}

class IrregularTest : public WindowsTest {
 protected:
  // The main window's start: background first, the main window owned by it.
  bool Start(const std::string& image) {
    if (!shaped.RegisterWindowClass() || !shaped.CreateLayeredWindow()) return false;
    if (!main.Create(shaped.BackgroundWindow(), "volan", 0x10CF0000, 0, 0, 0, 800, 572)) return false;
    return shaped.AttachWindow(&main, image);
  }
  // The headless host exposes the layered image size and colour key that a window was given.
  static ui::HeadlessHost* Host(ui::WindowWnd& w) { return ui::CurrentHeadless()->HostOf(w); }
  static ui::Point TopLeft(ui::WindowWnd& w) {
    const ui::Rect r = w.GetWindowRect();
    return {r.left, r.top};
  }

  CIrregularWindow shaped;
  RecordingWnd main{kMain};
};

TEST_F(IrregularTest, BackgroundWindowFacts) {
  CIrregularWindow unregistered;
  // Creating the layered window before registering the class fails and leaves no background
  // window.
  EXPECT_FALSE(unregistered.CreateLayeredWindow()) << "class first";
  EXPECT_EQ(unregistered.BackgroundWindow(), nullptr);

  ASSERT_TRUE(shaped.RegisterWindowClass());
  ASSERT_TRUE(shaped.CreateLayeredWindow());
  ui::WindowWnd* bg = shaped.BackgroundWindow();
  ASSERT_NE(bg, nullptr);
  EXPECT_EQ(drv.FindWindowByClass("__IrregularWindowClass"), bg);
  EXPECT_EQ(drv.Title(*bg), "Volan Accelerator");
  EXPECT_EQ(drv.Icon(*bg), 16);
  EXPECT_TRUE(bg->IsVisible());
  EXPECT_EQ(bg->GetOwner(), nullptr);
  EXPECT_TRUE(bg->GetExStyle() & ui::UIWS_EX_LAYERED);
  const uint32_t style = bg->GetStyle();
  EXPECT_EQ(style & 0x00C70000u, 0u) << "no caption, frame, minimise or maximise box";
  EXPECT_EQ(style & 0x06000000u, 0x06000000u) << "clips children and siblings";
  EXPECT_EQ(shaped.ColorKey(), 0xFF00FFu);
}

TEST_F(IrregularTest, ImageSizesTheBackgroundAndTheMainWindowFollows) {
  ASSERT_TRUE(Start(BuiltBackground()));
  ui::WindowWnd* bg = shaped.BackgroundWindow();
  // The background takes its size from the image: 800×572, the same as the main layout.
  EXPECT_EQ(Host(*bg)->LayeredSize(), (ui::Size{800, 572}));
  EXPECT_EQ(bg->GetWindowRect().Width(), 800);
  EXPECT_EQ(bg->GetWindowRect().Height(), 572);
  EXPECT_TRUE(main.GetExStyle() & ui::UIWS_EX_LAYERED);
  EXPECT_EQ(Host(main)->LayeredKey(), 0xFFFF00FFu) << "magenta see-through";
  // The main window is layered only by the colour key; it gets no layered image of its own, so its
  // size stays 0×0.
  EXPECT_EQ(Host(main)->LayeredSize(), (ui::Size{0, 0})) << "the main window keeps its drawing";
  EXPECT_EQ(main.GetOwner(), bg);
}

TEST_F(IrregularTest, MissingImageLeavesTheBackgroundEmptyAndTheMainWindowWorking) {
  // A path in the test folder where no image exists.
  ASSERT_TRUE(Start((dir / "skin" / "default" / "bg.dll").string()));
  ui::WindowWnd* bg = shaped.BackgroundWindow();
  EXPECT_EQ(Host(*bg)->LayeredSize(), (ui::Size{0, 0})) << "nothing drawn: fully transparent";
  EXPECT_TRUE(bg->IsWindow());
  main.ShowWindow(true, true);
  // Clears earlier events so that exactly this one click is counted.
  main.seen.clear();
  ASSERT_TRUE(drv.Click(main, "btn_connect"));
  int clicks = 0;
  for (const auto& seen : main.seen) clicks += seen.type == "click";
  EXPECT_EQ(clicks, 1) << "the main window still takes clicks";
  // Not an image either: the same.
  const std::filesystem::path junk = dir / "junk.png";
  ASSERT_TRUE(platform::WriteFileBytes(junk.string(), "not a picture"));
  // A file that exists but does not decode behaves like a missing image: the background stays
  // empty.
  shaped.SetBackgroundImage(junk.string());
  EXPECT_EQ(Host(*bg)->LayeredSize(), (ui::Size{0, 0}));
  EXPECT_TRUE(main.IsWindow());
}

TEST_F(IrregularTest, MovingTheBackgroundCarriesTheMainWindow) {
  ASSERT_TRUE(Start(BuiltBackground()));
  main.ShowWindow(true, false);
  ui::WindowWnd* bg = shaped.BackgroundWindow();
  bg->MoveWindow(120, 80);
  EXPECT_EQ(TopLeft(main), (ui::Point{120, 80}));
  // Resizing the background also resizes the main window to the same rect, 700×500 at (50,60).
  bg->SetWindowRect({50, 60, 50 + 700, 60 + 500});
  EXPECT_EQ(main.GetWindowRect(), (ui::Rect{50, 60, 750, 560}));
  // A press on the background starts a move of the background only; the
  // main window has no drag of its own running.
  main.seen.clear();
  // A press on the background must leave the main window alive.
  ASSERT_TRUE(drv.ClickAt(*bg, {10, 10}));
  EXPECT_TRUE(main.IsWindow());
}

TEST_F(IrregularTest, MinimisingTheBackgroundTakesTheMainWindowAlong) {
  ASSERT_TRUE(Start(BuiltBackground()));
  main.ShowWindow(true, true);
  ui::WindowWnd* bg = shaped.BackgroundWindow();
  // Minimising the background minimises the main window with it, and showing the background
  // normally brings both back.
  bg->ShowWindowCmd(ui::UISW_MINIMIZE);
  EXPECT_TRUE(bg->IsIconic());
  EXPECT_TRUE(main.IsIconic());
  bg->ShowWindowCmd(ui::UISW_SHOWNORMAL);
  EXPECT_FALSE(bg->IsIconic());
  EXPECT_FALSE(main.IsIconic());
  EXPECT_TRUE(main.IsVisible());
}

TEST_F(IrregularTest, CenterOnOwnerKeepsTheWindowInTheWorkArea) {
  ASSERT_TRUE(shaped.RegisterWindowClass());
  ASSERT_TRUE(shaped.CreateLayeredWindow());
  ui::WindowWnd* bg = shaped.BackgroundWindow();
  // Worked examples for the first three cases. For 1280×800 and 800×572, x = (1280-800)/2 = 240
  // and y = (800-572)/2 = 114. An offset work area adds its origin, giving (340,164). A window
  // larger than the work area is placed at the area's left and top edges.
  const struct {
    ui::Rect work;
    ui::Size size;
    ui::Point want;
  } cases[] = {
      {{0, 0, 1280, 800}, {800, 572}, {240, 114}},
      {{100, 50, 1380, 850}, {800, 572}, {340, 164}},  // offset work area
      {{0, 0, 700, 500}, {800, 572}, {0, 0}},          // bigger than the work area: left/top
      {{0, 0, 1280, 500}, {800, 572}, {240, 0}},       // only too tall
      {{30, 40, 730, 1000}, {800, 300}, {30, 370}},    // only too wide
  };
  for (const auto& c : cases) {
    drv.SetWorkArea(c.work);
    // Starts every case from (5,5), so the result cannot depend on the previous case's position.
    bg->SetWindowRect({5, 5, 5 + c.size.cx, 5 + c.size.cy});
    shaped.CenterOnOwner();
    const ui::Rect r = bg->GetWindowRect();
    EXPECT_EQ((ui::Point{r.left, r.top}), c.want) << c.work.right << "x" << c.work.bottom;
    EXPECT_EQ(r.Width(), c.size.cx) << "size unchanged";
    EXPECT_EQ(r.Height(), c.size.cy);
  }
}

TEST_F(IrregularTest, AttachesOneWindowOnce) {
  ASSERT_TRUE(Start(BuiltBackground()));
  RecordingWnd other{kMain};
  ASSERT_TRUE(other.Create(nullptr, "x", ui::UIWS_POPUP, 0, 0, 0, 100, 100));
  // A second attach is refused, and the refused window is left as it was, with no layered style.
  EXPECT_FALSE(shaped.AttachWindow(&other, BuiltBackground()));
  EXPECT_EQ(shaped.AttachedWindow(), &main);
  EXPECT_FALSE(other.GetExStyle() & ui::UIWS_EX_LAYERED);
  other.Destroy();

  CIrregularWindow fresh;
  ASSERT_TRUE(fresh.RegisterWindowClass());
  ASSERT_TRUE(fresh.CreateLayeredWindow());
  RecordingWnd never{kMain};
  // A window that was never created is refused, as is null, and nothing gets attached.
  EXPECT_FALSE(fresh.AttachWindow(&never, BuiltBackground())) << "no window yet";
  EXPECT_FALSE(fresh.AttachWindow(nullptr, BuiltBackground()));
  EXPECT_EQ(fresh.AttachedWindow(), nullptr);
}

// The main window deletes the shaped window object when it ends; either
// window may go first without touching what is gone.
class OwningMain : public RecordingWnd {
 public:
  OwningMain(CIrregularWindow* shaped, bool* gone) : RecordingWnd(kMain), shaped_(shaped), gone_(gone) {}

 protected:
  // Deletes the shaped-window object and then itself, so this window must be allocated with new.
  // The flag lets the test see that the final message ran.
  void OnFinalMessage() override {
    delete shaped_;
    *gone_ = true;
    delete this;
  }

 private:
  CIrregularWindow* shaped_;
  bool* gone_;
};

TEST_F(IrregularTest, EitherWindowMayEndFirst) {
  for (bool backgroundFirst : {false, true}) {
    auto* owned = new CIrregularWindow();
    ASSERT_TRUE(owned->RegisterWindowClass());
    ASSERT_TRUE(owned->CreateLayeredWindow());
    bool gone = false;
    auto* frame = new OwningMain(owned, &gone);
    ASSERT_TRUE(frame->Create(owned->BackgroundWindow(), "volan", 0x10CF0000, 0, 0, 0, 800, 572));
    ASSERT_TRUE(owned->AttachWindow(frame, BuiltBackground()));
    // Both orders must end the main window, delete the shaped object and leave no background
    // window behind.
    if (backgroundFirst) {
      owned->BackgroundWindow()->Close(1);  // closing the background takes its owned window along
    } else {
      frame->Close(1);
    }
    // The close is processed only when queued messages are pumped.
    drv.Pump();
    EXPECT_TRUE(gone) << backgroundFirst;
    EXPECT_EQ(drv.FindWindowByClass("__IrregularWindowClass"), nullptr) << backgroundFirst;
  }
}

}  // namespace
