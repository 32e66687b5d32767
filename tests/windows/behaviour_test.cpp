// The windows' behaviour, the same assertions on every back end of the
// build: headless, and GTK on a real X display (CI runs Xvfb; without a
// display the GTK cases fail).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "backend_factory.h"
#include "ui/core/control.h"
#include "ui/core/window_registry.h"
#include "windows/about_frame.h"
#include "windows/menu_wnd.h"
#include "windows/pop_box.h"
#include "windows/protocol_wnd.h"
#include "windows/route_wnd.h"
#include "windows_fixture.h"

namespace {

// Parameterised on the back end names, so each TEST_P runs once per back end.
class Behaviour : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    std::string error;
    // When a back end cannot start, for example with no display, the test fails with its reason.
    be = MakeTestBackend(GetParam(), &error);
    ASSERT_TRUE(be) << GetParam() << ": " << error;
    dir = InstallTestTextsAndSkin();
  }
  void TearDown() override {
    // Destroys leftover windows newest first, pumping after each one; at most 20 rounds, so a
    // window that stays live cannot loop the teardown.
    for (int i = 0; i < 20 && !ui::LiveWindows().empty(); ++i) {
      ui::LiveWindows().back()->Destroy();
      if (be) be->Pump();
    }
    RemoveTestTextsAndSkin(dir);
  }
  // Looks up live windows by class name; the tests use it to check that a window really went away.
  static bool HasWindowOf(const std::string& cls) {
    for (ui::WindowWnd* w : ui::LiveWindows())
      if (w->GetWindowClassName() == cls) return true;
    return false;
  }

  std::unique_ptr<TestBackend> be;
  std::filesystem::path dir;
};

TEST_P(Behaviour, MessageBoxAnswersByButtonAndKey) {
  const struct {
    const char* kind;
    const char* control;  // nullptr: Escape
    int result;
  } cases[] = {
      {"okcancel", "ok", 1},
      {"okcancel", "cancel", 2},
      {"okcancel", "closebtn", 2},
      {"ok", nullptr, 2},
  };
  // In each case the action is queued with Later, so it runs inside ShowModal's loop. Escape on an
  // "ok" box answers 2, as cancel and the close button do.
  for (const auto& c : cases) {
    auto* box = new CPopBox(c.kind, "Are you sure?");
    ASSERT_TRUE(box->ShowBox(nullptr)) << c.kind;
    be->Later([&] {
      if (c.control) {
        EXPECT_TRUE(be->Click(*box, c.control)) << c.control;
      } else {
        be->PressKey(*box, ui::UIVK_ESCAPE);
      }
    });
    EXPECT_EQ(box->ShowModal(), c.result) << c.kind << " / " << (c.control ? c.control : "Escape");
    // Pumping lets the box's destruction finish before the registry is checked.
    be->Pump();
    EXPECT_FALSE(HasWindowOf("PopBox")) << c.kind;
  }
}

TEST_P(Behaviour, AboutClosesOnItsCloseButton) {
  // Queued before Run, so it runs inside the frame's modal loop and finds the frame by its class.
  be->Later([&] {
    for (ui::WindowWnd* w : ui::LiveWindows())
      if (w->GetWindowClassName() == "AboutFrame") {
        EXPECT_TRUE(be->Click(*w, "closebtn"));
      }
  });
  EXPECT_EQ(CAboutFrame::Run(nullptr), 1);
  be->Pump();
  EXPECT_FALSE(HasWindowOf("AboutFrame"));
}

constexpr const char* kOwner = R"(<Window size="600,400">
  <VerticalLayout bkcolor="#FFF0F0F0"><HorizontalLayout height="30"><Button name="menubtn" width="40"/></HorizontalLayout></VerticalLayout>
</Window>)";

TEST_P(Behaviour, MenuEntryReachesTheOwnerAndTheMenuCloses) {
  RecordingWnd owner(kOwner);
  ASSERT_TRUE(owner.Create(nullptr, "volan", ui::UIWS_OVERLAPPEDWINDOW, 0, 0, 0, 600, 400));
  owner.ShowWindow(true, true);
  be->Pump();
  auto* menu = new CMenuWnd();
  // The menu button's window becomes the receiver of the menu's notifications.
  menu->AttachToOwner(owner.pm.FindControl("menubtn"));
  menu->ShowAt(100, 40);
  be->Pump();
  ASSERT_TRUE(menu->IsVisible());
  ASSERT_TRUE(be->Click(*menu, "menu_Help"));
  be->Pump();
  // A second pump runs work posted while the first was handled.
  be->Pump();
  std::vector<std::string> got;
  for (const auto& s : owner.seen)
    if (s.type.rfind("menu_", 0) == 0) got.push_back(s.type);
  EXPECT_EQ(got, std::vector<std::string>{"menu_Help"});
  EXPECT_FALSE(HasWindowOf("MenuWnd"));
  owner.Destroy();
}

constexpr const char* kChooserOwner = R"(<Window size="600,400">
  <VerticalLayout bkcolor="#FFF0F0F0"><HorizontalLayout height="30">
    <Button name="btnProtocol" width="60"/><Button name="btnRoute" width="60"/>
  </HorizontalLayout><Label name="status"/></VerticalLayout>
</Window>)";

// A chooser's choice arrives at the owner (posted, the owner control as
// sender); a click outside or Escape closes it without one.
TEST_P(Behaviour, ChoosersDeliverTheChosenNameOrNothing) {
  RecordingWnd owner(kChooserOwner);
  ASSERT_TRUE(owner.Create(nullptr, "volan", ui::UIWS_OVERLAPPEDWINDOW, 0, 0, 0, 600, 400));
  owner.ShowWindow(true, true);
  be->Pump();
  ui::Control* protocolBtn = owner.pm.FindControl("btnProtocol");
  ui::Control* routeBtn = owner.pm.FindControl("btnRoute");
  const auto choices = [&] {
    std::vector<std::string> got;
    for (const auto& s : owner.seen)
      if (s.sender == protocolBtn || s.sender == routeBtn) got.push_back(s.type);
    return got;
  };
  enum Action { kChoose, kClickOutside, kEscape };
  const struct {
    bool route;
    Action action;
    const char* item;  // chosen, or expected nothing when null
  } cases[] = {
      {true, kChoose, "route_global"},
      {false, kChoose, "AUTO"},
      {false, kChoose, "L2TP"},
      {true, kClickOutside, nullptr},
      {false, kEscape, nullptr},
      {true, kEscape, nullptr},
  };
  for (const auto& c : cases) {
    owner.seen.clear();
    // A protocol chooser with "AUTO" current among three protocols.
    CDropDownWnd* chooser = c.route ? static_cast<CDropDownWnd*>(new CRouteWnd(4))
                                    : new CProtocolWnd("AUTO", {"PPTP", "L2TP", "AUTO"});
    chooser->AttachToOwner(c.route ? routeBtn : protocolBtn);
    chooser->ShowAt(420, 250);  // clear of the owner's centre
    be->Pump();
    ASSERT_TRUE(chooser->IsVisible());
    // The protocol chooser lives under the class name "MenuWnd", so that is what the check looks
    // for.
    const char* cls = c.route ? "RouteWnd" : "MenuWnd";
    switch (c.action) {
      case kChoose:
        ASSERT_TRUE(be->Click(*chooser, c.item)) << c.item;
        break;
      case kClickOutside:
        // Clicking the owner's status label counts as a click outside the chooser.
        ASSERT_TRUE(be->Click(owner, "status"));
        break;
      case kEscape:
        be->PressKey(*chooser, ui::UIVK_ESCAPE);
        break;
    }
    be->Pump();
    be->Pump();
    // The chooser must be gone whichever action closed it.
    EXPECT_FALSE(HasWindowOf(cls)) << cls << " " << c.action;
    if (c.item) {
      EXPECT_EQ(choices(), std::vector<std::string>{c.item});
    } else {
      EXPECT_TRUE(choices().empty()) << c.action;
    }
  }
  owner.Destroy();
}

TEST_P(Behaviour, TimersFireAndStop) {
  RecordingWnd wnd(kOwner);
  ASSERT_TRUE(wnd.Create(nullptr, "t", ui::UIWS_POPUP, 0, 0, 0, 100, 100));
  wnd.ShowWindow(true, false);
  int fired = 0;
  ui::Control* root = wnd.pm.GetRoot();
  struct Counter : ui::INotifyUI {
    int* n;
    void Notify(ui::NotifyMsg& m) override {
      if (m.type == "timer") ++*n;
    }
  } counter;
  counter.n = &fired;
  wnd.pm.AddNotifier(&counter);
  // Timer 7 every 50 ms: within 120 ms it is due at 50 and 100, so at least two firings.
  ASSERT_TRUE(wnd.pm.SetTimer(root, 7, 50));
  be->Wait(120);
  EXPECT_GE(fired, 2);
  wnd.pm.KillTimer(root, 7);
  // The count right after KillTimer; another 120 ms must add nothing.
  const int stopped = fired;
  be->Wait(120);
  EXPECT_EQ(fired, stopped);
  // Removed before Destroy, so the stack counter is not notified after the test.
  wnd.pm.RemoveNotifier(&counter);
  wnd.Destroy();
}

// A worker's SendMessage is answered on the window's thread while that
// thread sits in a modal loop.
TEST_P(Behaviour, WorkerSendIsAnsweredFromAModalLoop) {
  auto* box = new CPopBox("ok", "wait");
  ASSERT_TRUE(box->ShowBox(nullptr));
  std::atomic<bool> answered{false};
  std::thread worker;
  be->Later([&] {
    // The thread is started from inside the modal loop, so SendMessage crosses threads while the
    // main thread sits in ShowModal.
    worker = std::thread([&] {
      // UIMSG_NCHITTEST is answered by every window, on its own thread.
      box->SendMessage(ui::UIMSG_NCHITTEST, 0, 0);
      answered = true;
      // Close(1) is the result ShowModal is expected to return.
      box->Close(1);
    });
  });
  EXPECT_EQ(box->ShowModal(), 1);
  // Joined only after ShowModal returns, since the worker itself closes the box.
  worker.join();
  EXPECT_TRUE(answered);
}

// The back end's name becomes the test suffix, as in
// Backends/Behaviour.TimersFireAndStop/headless.
INSTANTIATE_TEST_SUITE_P(Backends, Behaviour, ::testing::ValuesIn(TestBackendNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
