// Messages, timers and loops on every back end: posted against sent
// messages, senders on other threads, modal windows and their owners, quit,
// window timers, and the frame commands a window leaves to its host.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "behaviour_fixture.h"

namespace {

using uitest::TestWindow;

class Loops : public uitest::UiBehaviour {
 protected:
  void SetUp() override {
    UiBehaviour::SetUp();
    if (HasFatalFailure()) return;
    wnd = Open(uitest::kFormLayout);
  }
  // Pumps until `done` or 10 s.
  void PumpUntil(const std::atomic<bool>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < deadline) {
      be->Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  std::unique_ptr<TestWindow> wnd;
};

TEST_P(Loops, ControlAndWindowTimers) {
  ui::Control* lab = wnd->pm.FindControl("lab");
  ASSERT_TRUE(wnd->pm.SetTimer(lab, 7, 100));
  be->Wait(250);
  // Headless time is exact; a real clock may let one more through.
  const size_t fired = wnd->Types("timer").size();
  EXPECT_GE(fired, 2u);
  EXPECT_LE(fired, 3u);
  EXPECT_EQ(wnd->seen.back().type, "timer");
  EXPECT_EQ(wnd->seen.back().sender, "lab");
  EXPECT_EQ(wnd->seen.back().w, 7u);
  EXPECT_TRUE(wnd->pm.KillTimer(lab, 7));
  EXPECT_FALSE(wnd->pm.KillTimer(lab, 7));
  be->Wait(300);
  EXPECT_EQ(wnd->Types("timer").size(), fired);

  // Window timers arrive as messages, in deadline order.
  std::vector<uintptr_t> order;
  wnd->onMessage = [&](uint32_t msg, ui::MsgParamW w, ui::MsgParamL) {
    if (msg == ui::UIMSG_TIMER && w < 0x40000000) order.push_back(w);
    return false;
  };
  wnd->SetTimer(1029, 400);
  wnd->SetTimer(1030, 300);
  be->Wait(620);
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(std::vector<uintptr_t>(order.begin(), order.begin() + 3),
            (std::vector<uintptr_t>{1030, 1029, 1030}));
  wnd->KillTimer(1029);
  wnd->KillTimer(1030);
  order.clear();
  be->Wait(450);
  EXPECT_TRUE(order.empty());

  // A control that leaves the tree takes its timers along.
  ASSERT_TRUE(wnd->pm.SetTimer(lab, 1, 100));
  lab->GetParent()->Remove(lab);
  wnd->seen.clear();
  be->Wait(300);
  EXPECT_TRUE(wnd->Types("timer").empty());
}

TEST_P(Loops, PostedMessagesWaitSentOnesDoNot) {
  const uint32_t kPosted = ui::UIMSG_USER + 1;
  const uint32_t kSent = ui::UIMSG_USER + 2;
  EXPECT_TRUE(wnd->PostMessage(kPosted));
  wnd->SendMessage(kSent);
  EXPECT_EQ(wnd->messages, std::vector<uint32_t>{kSent});
  be->Pump();
  EXPECT_EQ(wnd->messages, (std::vector<uint32_t>{kSent, kPosted}));

  // Posted notifications come after the current handling, in order.
  ui::Control* lab = wnd->pm.FindControl("lab");
  wnd->seen.clear();
  wnd->pm.SendNotify(lab, "route_global", 0, 0, /*async=*/true);
  wnd->pm.SendNotify(lab, "AUTO", 0, 0, true);
  wnd->pm.SendNotify(lab, "now");
  EXPECT_EQ(wnd->Types(), std::vector<std::string>{"now:lab"});
  be->Pump();
  EXPECT_EQ(wnd->Types(), (std::vector<std::string>{"now:lab", "route_global:lab", "AUTO:lab"}));

  // A posted notification whose sender is destroyed first is dropped.
  wnd->seen.clear();
  wnd->pm.SendNotify(lab, "menu_About", 0, 0, true);
  lab->GetParent()->Remove(lab);
  be->Pump();
  EXPECT_TRUE(wnd->seen.empty());
}

TEST_P(Loops, SendMessageFromWorkerBlocksUntilHandled) {
  const uint32_t kEvent = 0x2251;
  std::thread::id handled_on;
  wnd->onMessage = [&](uint32_t msg, ui::MsgParamW, ui::MsgParamL) {
    if (msg == kEvent) handled_on = std::this_thread::get_id();
    return false;
  };
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    wnd->PostMessage(ui::UIMSG_USER + 5);
    wnd->SendMessage(kEvent);
    returned = true;
  });
  // Nothing runs the window's queue yet, so the sender must still be waiting.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(returned.load());
  EXPECT_TRUE(wnd->messages.empty());
  PumpUntil(returned);
  worker.join();
  EXPECT_TRUE(returned.load());
  EXPECT_EQ(handled_on, std::this_thread::get_id());
  // Sent messages go before posted ones that were queued earlier.
  EXPECT_EQ(wnd->messages, (std::vector<uint32_t>{kEvent, ui::UIMSG_USER + 5}));
}

TEST_P(Loops, SenderIsReleasedWhenTheWindowCloses) {
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    wnd->SendMessage(ui::UIMSG_USER + 9);
    returned = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  wnd->Destroy();
  worker.join();
  EXPECT_TRUE(returned.load());
  // Messages to a window that is gone are refused.
  EXPECT_FALSE(wnd->PostMessage(ui::UIMSG_USER));
  EXPECT_EQ(wnd->SendMessage(ui::UIMSG_USER), 0);
}

TEST_P(Loops, ModalDialogReturnsCloseValueAndDisablesOwner) {
  bool deleted = false;
  auto* dlg = new TestWindow(uitest::kFormLayout, &deleted);
  dlg->selfDelete = true;
  dlg->onNotify = [dlg](ui::NotifyMsg& m) {
    if (m.type == "click" && m.sender->GetName() == "ok") dlg->Close(7);
  };
  ASSERT_TRUE(dlg->Create(wnd.get(), "", ui::UIWS_POPUP, ui::UIWS_EX_TOOLWINDOW));
  dlg->CenterWindow();
  bool owner_enabled_during = true;
  bool dialog_focused_during = false;
  be->Later([&] {
    owner_enabled_during = wnd->IsEnabled();
    dialog_focused_during = dlg->GetHost()->HasFocus();
    EXPECT_TRUE(be->Click(*dlg, "ok"));
  });
  EXPECT_EQ(dlg->ShowModal(), 7);
  EXPECT_TRUE(deleted);  // deleted itself on its final message
  EXPECT_FALSE(owner_enabled_during);
  EXPECT_TRUE(dialog_focused_during);
  EXPECT_TRUE(wnd->IsEnabled());
  EXPECT_TRUE(wnd->GetHost()->HasFocus());  // the focus went back to the owner
}

TEST_P(Loops, EscapeAndDirectDestroyInsideHandlers) {
  bool deleted = false;
  auto* dlg = new TestWindow(uitest::kFormLayout, &deleted);
  dlg->selfDelete = true;
  dlg->onMessage = [dlg](uint32_t msg, ui::MsgParamW w, ui::MsgParamL) {
    if (msg == ui::UIMSG_KEYDOWN && w == ui::UIVK_ESCAPE) {
      dlg->Close(2);
      return true;
    }
    return false;
  };
  ASSERT_TRUE(dlg->Create(wnd.get(), "", ui::UIWS_POPUP, 0, 150, 150));
  be->Later([&] { be->PressKey(*dlg, ui::UIVK_ESCAPE); });
  EXPECT_EQ(dlg->ShowModal(), 2);
  EXPECT_TRUE(deleted);

  // A window destroying itself from inside a click (a button handler that
  // opens the next window and destroys this one) must not touch freed memory.
  deleted = false;
  auto* first = new TestWindow(uitest::kFormLayout, &deleted);
  first->selfDelete = true;
  first->onNotify = [first](ui::NotifyMsg& m) {
    if (m.type == "click") first->Destroy();
  };
  ASSERT_TRUE(first->Create(nullptr, "", ui::UIWS_POPUP | ui::UIWS_VISIBLE, 0, 150, 150));
  be->Settle(*first);
  EXPECT_TRUE(be->Click(*first, "ok"));
  be->Pump();
  EXPECT_TRUE(deleted);
}

TEST_P(Loops, QuitEndsTheLoopWithItsCode) {
  be->Later([] { ui::PostQuitMessage(3); });
  EXPECT_EQ(ui::MessageLoop(), 3);
  // A modal loop passes the quit on to the loop outside it.
  auto* dlg = new TestWindow(uitest::kFormLayout);
  dlg->selfDelete = true;
  ASSERT_TRUE(dlg->Create(wnd.get(), "", ui::UIWS_POPUP, 0));
  be->Later([] { ui::PostQuitMessage(4); });
  EXPECT_EQ(dlg->ShowModal(), -1);
  EXPECT_EQ(ui::MessageLoop(), 4);
  dlg->Destroy();
}

// Frame commands the window does not handle itself still act.
TEST_P(Loops, UnhandledSystemCommandsGetDefaultHandling) {
  wnd->SendMessage(ui::UIMSG_SYSCOMMAND, ui::UISC_MINIMIZE, 0);
  EXPECT_TRUE(wnd->IsIconic());
  be->Pump();
  EXPECT_TRUE(wnd->IsIconic());
  wnd->SendMessage(ui::UIMSG_SYSCOMMAND, ui::UISC_RESTORE, 0);
  EXPECT_FALSE(wnd->IsIconic());
  be->Pump();
  EXPECT_FALSE(wnd->IsIconic());
  wnd->SendMessage(ui::UIMSG_SYSCOMMAND, ui::UISC_MAXIMIZE, 0);
  EXPECT_TRUE(wnd->IsZoomed());
  wnd->SendMessage(ui::UIMSG_SYSCOMMAND, ui::UISC_CLOSE, 0);
  EXPECT_FALSE(wnd->IsWindow());
}

// Two UI threads sending to each other: the waiting sender answers what is
// sent to its own windows meanwhile, so neither locks up.
TEST_P(Loops, CrossSendsBetweenTwoUiThreadsDoNotLockUp) {
  std::atomic<TestWindow*> other{nullptr};
  std::atomic<bool> done{false};
  std::vector<std::string> log;  // written on both threads, one at a time by construction
  wnd->onMessage = [&](uint32_t msg, ui::MsgParamW, ui::MsgParamL) {
    if (msg == ui::UIMSG_USER + 20) {
      log.push_back("main got 20");
      other.load()->SendMessage(ui::UIMSG_USER + 21);
      log.push_back("main sent 21");
    }
    return false;
  };
  std::thread worker([&] {
    auto* mine = new TestWindow("<Container/>");
    mine->onMessage = [&](uint32_t msg, ui::MsgParamW, ui::MsgParamL) {
      if (msg == ui::UIMSG_USER + 21) log.push_back("worker got 21");
      return false;
    };
    if (mine->Create(nullptr, "", ui::UIWS_POPUP, 0)) {
      other = mine;
      wnd->SendMessage(ui::UIMSG_USER + 20);
      log.push_back("worker sent 20");
      mine->Destroy();
    }
    delete mine;
    done = true;
  });
  PumpUntil(done);
  worker.join();
  EXPECT_EQ(log, (std::vector<std::string>{"main got 20", "worker got 21", "main sent 21",
                                           "worker sent 20"}));
}

INSTANTIATE_TEST_SUITE_P(Backends, Loops, ::testing::ValuesIn(TestBackendNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
