// A second copy of the program reaching the first one's windows on X11: it
// finds them by class, hidden or not, and asks them to show themselves and
// come forward; the first copy's back end does it. Both sides run in this
// process here (the second one on an X connection of its own). Needs an X
// display (CI starts Xvfb): fails without one.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "test_window.h"
#include "ui/backend/gtk/gtk_backend_linux.h"
#include "ui/core/platform_backend.h"
// Last: Xlib's macros.
#include <X11/Xlib.h>

namespace {

bool PumpUntil(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < end) {
    ui::CurrentGtk()->Pump();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class Named : public uitest::TestWindow {
 public:
  explicit Named(const char* cls)
      : uitest::TestWindow(R"(<Window size="120,80"><Control bkcolor="#FF2040C0"/></Window>)"),
        cls_(cls) {}
  std::string GetWindowClassName() const override { return cls_; }

 private:
  const char* cls_;
};

// The root's children, bottom first, as X stacks them.
int StackIndex(Display* d, unsigned long w) {
  Window root = 0, parent = 0, *kids = nullptr;
  unsigned n = 0;
  XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n);
  int at = -1;
  for (unsigned i = 0; i < n; ++i)
    if (kids[i] == w) at = static_cast<int>(i);
  if (kids) XFree(kids);
  return at;
}

TEST(GtkInstanceWindows, HiddenWindowIsFoundShownAndRaisedOnRequest) {
  setenv("NO_AT_BRIDGE", "1", 1);
  if (!ui::CurrentGtk()) {
    std::string error;
    auto backend = ui::GtkBackend::Create(&error);
    ASSERT_TRUE(backend) << "needs an X display: " << error;
    ui::SetBackend(std::move(backend));
  }
  Named first("InstanceProbeMain"), other("InstanceProbeOther");
  ASSERT_TRUE(first.Create(nullptr, "first", ui::UIWS_POPUP | ui::UIWS_VISIBLE, 0, 40, 40, 120, 80));
  ASSERT_TRUE(other.Create(nullptr, "other", ui::UIWS_POPUP | ui::UIWS_VISIBLE, 0, 60, 60, 120, 80));
  first.ShowWindow(false, false);  // into the tray, as while connected
  ASSERT_TRUE(PumpUntil([&] { return !first.IsVisible(); }));

  std::unique_ptr<platform::InstanceWindows> second = ui::CreatePlatformInstanceWindows();
  ASSERT_TRUE(second);
  EXPECT_FALSE(second->Find("NoSuchWindowClass"));
  const platform::ForeignWindow found = second->Find("InstanceProbeMain");
  ASSERT_TRUE(found) << "a hidden window is still there to be found";
  EXPECT_FALSE(second->Find("InstanceProbe")) << "the class must match whole";

  second->ShowNormal(found);
  EXPECT_TRUE(PumpUntil([&] { return first.IsVisible(); })) << "not shown on request";

  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  const unsigned long otherId = second->Find("InstanceProbeOther").id;
  ASSERT_NE(otherId, 0u);
  other.GetHost()->BringToFront();
  ASSERT_TRUE(PumpUntil([&] { return StackIndex(d, otherId) > StackIndex(d, found.id); }));
  second->BringToFront(found);
  EXPECT_TRUE(PumpUntil([&] { return StackIndex(d, found.id) > StackIndex(d, otherId); }))
      << "not raised on request";
  XCloseDisplay(d);
  first.Destroy();
  other.Destroy();
}

}  // namespace
