// The main window's behaviour on every back end of the build (headless, and
// GTK on a real X display; CI runs Xvfb, without a display the GTK cases
// fail): tab and row clicks, the menu's entries, and the exit question.
#include <gtest/gtest.h>

#include <functional>

#include "../windows/backend_factory.h"
#include "../windows/windows_fixture.h"
#include "fake_icmp.h"
#include "mainwnd/volan_frame.h"
#include "platform/fs.h"
#include "settings/setting_store.h"
#include "shell/paths.h"
#include "ui/controls/list.h"
#include "ui/core/window_registry.h"

namespace {

std::string Reply() {
  std::string r = "yes|srvtype,vip|expiration,2030-01-01 00:00:00|srvid,5_";
  const char* nodes[][3] = {{"日本", "jp1", "10.0.0.1"}, {"美国", "us1", "10.0.0.2"},
                            {"美国", "us2", "10.0.0.3"}};
  for (size_t i = 0; i < std::size(nodes); ++i) {
    const auto& n = nodes[i];
    r += std::string(i ? ";" : "") + "area," + n[0] + "|nasname," + n[1] + "|IP," +
         n[2] + "|info,x|allow,1|onlineusers,1|maxusers,10|connecttype,PPTP=1723#";
  }
  return r;
}

class FrameBehaviour : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    std::string error;
    be = MakeTestBackend(GetParam(), &error);
    ASSERT_TRUE(be) << GetParam() << ": " << error;
    dir = InstallTestTextsAndSkin();
    std::filesystem::create_directories(ConfigDir());
    // No page URLs: the panes stay blank (no network in this suite).
    ASSERT_TRUE(platform::WriteFileBytes(ConfigDir() + "version.ini", "[URL]\r\n"));
    Settings().SetUsername("alice");
  }
  void TearDown() override {
    for (int i = 0; i < 20 && !ui::LiveWindows().empty(); ++i) {
      ui::LiveWindows().back()->Destroy();
      if (be) be->Pump();
    }
    RemoveTestTextsAndSkin(dir);
  }
  CVolanFrame* Open() {
    FrameHooks hooks;
    hooks.shapedWindow = false;
    hooks.quit = [this] { ++quits; };
    hooks.openUrl = [this](const std::string& url) { opened.push_back(url); };
    auto* f = new CVolanFrame(Reply(), std::make_unique<FakeIcmpEchoer>(), std::move(hooks));
    if (!f->Create(nullptr, "volan", ui::UIWS_OVERLAPPEDWINDOW, 0, 0, 0, 800, 572)) {
      delete f;
      return nullptr;
    }
    f->ShowMainWindow();
    be->Pump();
    return f;
  }
  static ui::WindowWnd* WindowOf(const std::string& cls) {
    for (ui::WindowWnd* w : ui::LiveWindows())
      if (w->GetWindowClassName() == cls) return w;
    return nullptr;
  }

  std::unique_ptr<TestBackend> be;
  std::filesystem::path dir;
  int quits = 0;
  std::vector<std::string> opened;
};

TEST_P(FrameBehaviour, TabsRowsMenuAndExit) {
  CVolanFrame* frame = Open();
  ASSERT_TRUE(frame);
  ui::PaintManager& pm = frame->Manager();
  auto* list = pm.FindControlAs<ui::List>("serverlist");
  EXPECT_EQ(list->GetCount(), 3);

  ASSERT_TRUE(be->Click(*frame, "americaopt"));
  be->Pump();
  EXPECT_EQ(frame->CurrentArea, "americaopt");
  EXPECT_EQ(list->GetCount(), 2);
  EXPECT_EQ(pm.FindControl("curnode")->GetText(), "us1");
  // A click on the second row's description selects the row (renamed so
  // the click can find it by name; selection does not read it).
  frame->RowAt(1)->FindByName("serv_desc")->SetName("row_pick");
  ASSERT_TRUE(be->Click(*frame, "row_pick"));
  be->Pump();
  EXPECT_EQ(frame->SelectedRowIndex, 1);
  EXPECT_EQ(pm.FindControl("curnode")->GetText(), "us2");

  // The menu's "Home" entry opens the web site.
  ASSERT_TRUE(be->Click(*frame, "menubtn"));
  be->Pump();
  ui::WindowWnd* menu = WindowOf("MenuWnd");
  ASSERT_TRUE(menu);
  ASSERT_TRUE(be->Click(*menu, "menu_Home"));
  be->Pump();
  be->Pump();
  EXPECT_EQ(opened, std::vector<std::string>{frame->SiteUrl});

  // Close: asked, then quit.
  // The answer waits for the box (real input may reach the button later).
  int tries = 0;
  std::function<void()> answer = [&] {
    ui::WindowWnd* box = WindowOf("PopBox");
    if (!box && ++tries < 200) {
      be->Later(answer);
      return;
    }
    ASSERT_TRUE(box);
    EXPECT_TRUE(be->Click(*box, "ok"));
  };
  be->Later(answer);
  ASSERT_TRUE(be->Click(*frame, "closebtn"));
  be->Pump();
  EXPECT_EQ(quits, 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, FrameBehaviour, ::testing::ValuesIn(TestBackendNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
