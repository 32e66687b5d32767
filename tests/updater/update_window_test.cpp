// The update program's window on the headless back end, driven by its real
// logic against the devservice's update files: the list and the two buttons,
// the failure message, and closing the window as a cancel.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "account/endpoints.h"
#include "http/live_service.h"
#include "http/test_dir.h"
#include "platform/fs.h"
#include "ui/backend/headless/headless.h"
#include "ui/controls/list.h"
#include "ui/core/control.h"
#include "ui/skin/skin_package.h"
#include "updater/form1.h"
#include "updater/update_window.h"

namespace {

using namespace std::chrono_literals;

class UpdateWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The live service must be up before anything else runs; whyNot says why it is not, instead of
    // the test failing later on timeouts.
    ASSERT_NE(Live().port, 0) << Live().whyNot;
    drv.SetWorkArea({0, 0, 1280, 800});
    drv.SetIdleLimit(5000);
    auto skin = std::make_shared<ui::SkinPackage>();
    std::string error;
    // The skin package is loaded from the build directory and installed globally before the form
    // or window exist; TearDown removes it again last.
    ASSERT_TRUE(skin->Open(std::string(VOLAN_BINARY_DIR) + "/skin.dll", "", &error)) << error;
    ui::SetSkinPackage(skin);
    form = std::make_unique<Form1>(dir.Path(), wnd, wnd);
    // Launching the client is replaced by a recorder: each path is kept in started, and true is
    // returned so the form treats the start as having worked.
    form->startProgram = [this](const std::string& p, const std::string&) {
      started.push_back(p);
      return true;
    };
    wnd.SetForm(form.get());
  }
  void TearDown() override {
    // The form goes before the window, and the window is destroyed only when a test has not
    // already closed it.
    form.reset();  // waits for its transfer first
    if (wnd.IsWindow()) wnd.Destroy();
    // Pending window messages are handled while the skin is still installed.
    drv.Pump();
    ui::SetSkinPackage(nullptr);
  }
  // The download URL points at the live service's update files, and the FILES section is whatever
  // the test passes. The new-version and current-version files differ (new=1 against old=1), so a
  // test can tell from VersionIni whether the update was committed.
  void WorkList(const std::string& files) {
    ASSERT_TRUE(platform::WriteFileBytes(
        form->UpdateIni(), "[URL]\r\ndownloadURL=" +
                               EncodeUrlValue("http://" + LiveHost() + "/_update/files") +
                               "\r\n[FILES]\r\n" + files));
    ASSERT_TRUE(platform::WriteFileBytes(form->NewVersionIni(), "[FILES]\r\nnew=1\r\n"));
    ASSERT_TRUE(platform::WriteFileBytes(form->VersionIni(), "[FILES]\r\nold=1\r\n"));
  }
  // Painting before Load is required, since painting lays out the controls that Load then fills
  // and enables.
  void Open() {
    ASSERT_TRUE(wnd.CreateFrame());
    wnd.ShowWindow(true, true);
    drv.Paint(wnd);  // lays out and sends "windowinit"
    ASSERT_TRUE(form->Load());
  }
  // Handles the window's messages until `done` holds (20 s at most).
  bool PumpUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (!done() && std::chrono::steady_clock::now() < end) {
      // The loop sleeps only when Pump handled no message, so it keeps pumping at full speed while
      // the form is busy.
      if (drv.Pump() == 0) std::this_thread::sleep_for(10ms);
    }
    // The condition is checked once more after the deadline, so one that came true at the last
    // moment still counts.
    return done();
  }
  std::string Text(const char* name) {
    ui::Control* c = drv.Find(wnd, name);
    // A missing control reads as "<missing>" rather than as empty text, so an expectation on its
    // text fails visibly.
    return c ? c->GetText() : "<missing>";
  }
  std::vector<std::string> Lines() {
    std::vector<std::string> out;
    auto* list = dynamic_cast<ui::List*>(drv.Find(wnd, "List1"));
    if (!list) return out;
    for (int i = 0; i < list->GetCount(); ++i) {
      auto* row = dynamic_cast<ui::Container*>(list->GetItemAt(i));
      // Each row's text is its first child's label; a row without children reads "<no label>".
      out.push_back(row && row->GetCount() ? row->GetItemAt(0)->GetText() : "<no label>");
    }
    return out;
  }
  bool Enabled(const char* name) {
    ui::Control* c = drv.Find(wnd, name);
    // A control that cannot be found counts as disabled.
    return c && c->IsEnabled();
  }
  // Answers the next message box from inside its modal loop: records its
  // title and text, then presses its button.
  void AnswerBox() {
    // The task runs inside the message box's modal loop. Until a box of that class exists, it
    // sleeps 10 ms and posts itself again, so it keeps polling as long as the window's messages
    // are pumped.
    drv.PostTask([this] {
      if (ui::WindowWnd* box = drv.FindWindowByClass("UpdateMessage")) {
        // The box is painted first so that its title, text and ok controls are laid out and can be
        // found.
        drv.Paint(*box);
        ui::Control* title = drv.Find(*box, "title");
        ui::Control* text = drv.Find(*box, "text");
        boxes.push_back((title ? title->GetText() : "") + "|" + (text ? text->GetText() : ""));
        EXPECT_TRUE(drv.Click(*box, "ok"));
        return;
      }
      std::this_thread::sleep_for(10ms);
      AnswerBox();
    });
  }

  ui::HeadlessDriver drv;
  TestProgramDir dir;
  UpdateWindow wnd;
  std::unique_ptr<Form1> form;
  // started holds each program the form launched; boxes holds each answered message as
  // "title|text".
  std::vector<std::string> started, boxes;
};

TEST_F(UpdateWindowTest, ListsTheFilesAndFinishStartsTheClient) {
  WorkList("new.dll=1.0\r\na\\b.dll=1.1\r\n");
  Open();
  EXPECT_EQ(drv.Title(wnd), "volan 更新");
  EXPECT_EQ(Text("Label1"), "检测到以下可用更新");
  EXPECT_EQ(Text("Label2"), "更新内容将自动升级到您的系统上");
  EXPECT_EQ(Text("Label3"), "更新完毕后点击完成");
  EXPECT_EQ(Text("Command1"), "完成");
  EXPECT_EQ(Text("Command2"), "取消");
  // Right after Load, the first file carries the in-progress suffix and the second is still plain.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"new.dll 正在更新中...", "a\\b.dll"}));
  EXPECT_FALSE(Enabled("Command1"));
  // Finish is pressed while it is disabled. The next two checks show it neither started the client
  // nor closed the window.
  drv.Click(wnd, "Command1");  // disabled: nothing happens
  EXPECT_TRUE(started.empty());
  EXPECT_TRUE(wnd.IsWindow());
  ASSERT_TRUE(PumpUntil([&] { return Enabled("Command1"); }));
  // When Finish is enabled, every row carries the success suffix and the selection has moved to
  // the last row, index 1.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"new.dll 更新成功!", "a\\b.dll 更新成功!"}));
  EXPECT_EQ(dynamic_cast<ui::List*>(drv.Find(wnd, "List1"))->GetCurSel(), 1);
  // On success, VersionIni holds exactly the new-version file's content.
  EXPECT_EQ(platform::ReadFileBytes(form->VersionIni()).value_or(""), "[FILES]\r\nnew=1\r\n");
  EXPECT_TRUE(started.empty());
  // Only the enabled Finish starts the client: a single start of ClientProgram, then the window
  // closes once the close message is handled.
  ASSERT_TRUE(drv.Click(wnd, "Command1"));
  drv.Pump();
  EXPECT_EQ(started, std::vector<std::string>{form->ClientProgram()});
  EXPECT_FALSE(wnd.IsWindow());
}

TEST_F(UpdateWindowTest, AFailureIsShownAndCancelEndsWithoutTheClient) {
  WorkList("new.dll=1.0\r\nfail.dll=1.0\r\n");
  Open();
  // The answer must be posted before pumping starts, so that it is queued when the message box's
  // modal loop begins handling messages.
  AnswerBox();
  ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }));
  EXPECT_EQ(boxes, std::vector<std::string>{"错误：|更新失败，请检查网络或联系客服！"});
  EXPECT_TRUE(wnd.IsWindow());  // the window stays after the message
  EXPECT_FALSE(Enabled("Command1"));
  // A failed update leaves the current version file as it was, with old=1.
  EXPECT_EQ(platform::ReadFileBytes(form->VersionIni()).value_or(""), "[FILES]\r\nold=1\r\n");
  // Cancel closes the window without starting the client.
  ASSERT_TRUE(drv.Click(wnd, "Command2"));
  drv.Pump();
  EXPECT_FALSE(wnd.IsWindow());
  EXPECT_TRUE(started.empty());
}

TEST_F(UpdateWindowTest, ClosingTheWindowMidwayIsACancel) {
  WorkList("new.dll=1.0\r\na\\b.dll=1.1\r\n");
  Open();
  // The close below is sent while downStat still reads -1.
  EXPECT_EQ(form->downloader.downStat.load(), -1);
  wnd.SendMessage(ui::UIMSG_CLOSE);  // the window system's close
  drv.Pump();
  EXPECT_FALSE(wnd.IsWindow());
  EXPECT_EQ(form->cancelled, -1);
  // Cancelling deletes both the update list and the new-version file.
  EXPECT_FALSE(platform::PathExists(form->UpdateIni()));
  EXPECT_FALSE(platform::PathExists(form->NewVersionIni()));
  // The running transfer's end is dropped with the window: nothing written.
  const std::string version = form->VersionIni();
  // Resetting the form waits for its transfer to end, so the checks that follow see everything the
  // transfer did.
  form.reset();
  EXPECT_FALSE(platform::PathExists(dir.Path() + "new.dll"));
  EXPECT_EQ(platform::ReadFileBytes(version).value_or(""), "[FILES]\r\nold=1\r\n");
  EXPECT_TRUE(started.empty());
}

}  // namespace
