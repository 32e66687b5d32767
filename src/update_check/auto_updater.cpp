/*
 * Runs the start-up window that waits for the update check. Notify starts the check and a
 * frame-cycling thread on "windowinit". A 2 s timer drives OnPoll, which reads the checker's
 * shared state and acts once on a final outcome. The animation thread only posts ANIMATION_MSG to
 * this window. StopAnimation joins that thread before any path that quits, opens sign-in or
 * destroys the window. The global checkDone flag, shared with the checker's file, also ends the
 * animation loop.
 */
#include "update_check/auto_updater.h"

#include <chrono>
#include <utility>

#include "platform/program_start.h"
#include "shell/language.h"
#include "ui/core/backend.h"
#include "ui/core/control.h"
#include "update_check/update_checker.h"
#include "windows/control_names.h"
#include "windows/pop_box.h"
#include "windows/window_rules.h"

namespace {

constexpr int kFrames = 6;
constexpr auto kFrameTime = std::chrono::milliseconds(200);

// "foreimg1" .. "foreimg6" by frame 0..5.
const char* FrameImage(int frame) {
  static constexpr ControlNames kImages = {"foreimg1", "foreimg2", "foreimg3",
                                           "foreimg4", "foreimg5", "foreimg6"};
  // The double modulo keeps negative frames in range. Frame -1 gives ((-1 % 6) + 6) % 6 = 5, so
  // ShowFrame(0) hides "foreimg6" and shows "foreimg1".
  return kImages.begin()[((frame % kFrames) + kFrames) % kFrames];
}

}  // namespace

// Empty actions get the program's defaults. openSignIn has none, so OpenSignIn copes with it being
// empty.
CAutoUpdater::CAutoUpdater(UpdateChecker& checker, Actions actions)
    : checker_(checker), actions_(std::move(actions)) {
  if (!actions_.startCheck) actions_.startCheck = StartUpdateCheck;
  if (!actions_.startUpdater) actions_.startUpdater = platform::StartProgram;
  if (!actions_.quit) actions_.quit = [] { ui::PostQuitMessage(0); };
}

CAutoUpdater::~CAutoUpdater() { StopAnimation(); }

// The object is heap-made because OnFinalMessage deletes it; when Create fails, no final message
// will come, so it is deleted here.
CAutoUpdater* CAutoUpdater::Open(UpdateChecker& checker, Actions actions) {
  auto* wnd = new CAutoUpdater(checker, std::move(actions));
  if (!wnd->Create(nullptr, GetLangText("volanacc"), ui::UIWS_OVERLAPPEDWINDOW | ui::UIWS_VISIBLE, 0,
                   0, 0, 800, 572)) {
    delete wnd;
    return nullptr;
  }
  wnd->ShowWindow(true, true);
  wnd->CenterWindow();
  return wnd;
}

ui::MsgResult CAutoUpdater::HandleMessage(uint32_t msg, ui::MsgParamW w, ui::MsgParamL l) {
  ui::MsgResult result = 0;
  switch (msg) {
    case ui::UIMSG_CREATE:
      windows::BuildLayout(*this, m_pm, "update.xml", this);
      return 0;
    case ui::UIMSG_TIMER:
      if (w == TIMER_UPDATE_POLL) {
        OnPoll();
        return 0;
      }
      break;
    case ANIMATION_MSG:
      ShowFrame(static_cast<int>(w));
      return 0;
    // The animation is stopped and joined before the window goes, so the thread never posts to a
    // destroyed window. The message then falls through to the paint manager and default handling.
    case ui::UIMSG_DESTROY:
      StopAnimation();
      break;
    default:
      // HandleDialogFrame is asked only about messages that none of the cases above handle.
      if (windows::HandleDialogFrame(*this, m_pm, msg, w, l, result)) return result;
  }
  if (m_pm.MessageHandler(msg, w, l, result)) return result;
  return ui::WindowWnd::HandleMessage(msg, w, l);
}

void CAutoUpdater::Notify(ui::NotifyMsg& msg) {
  if (msg.type == "windowinit") {
    SetTimer(TIMER_UPDATE_POLL, kUpdatePollMs);
    if (ui::Control* title = m_pm.FindControl("volanacc")) title->SetText(GetLangText("volanacc"));
    if (ui::Control* status = m_pm.FindControl("status")) {
      status->SetText(GetLangText("update_check_alert"));
    }
    // A new check: the flag of an earlier window no longer holds.
    checkDone = false;
    StartAnimation();
    actions_.startCheck(checker_);
  } else if (msg.type == "click" && IsControl(msg, "closebtn")) {
    // Closing the window while it checks ends the program, as the system
    // close of the window would.
    checkDone = true;
    StopAnimation();
    actions_.quit();
  }
}

void CAutoUpdater::ShowFrame(int frame) {
  if (ui::Control* before = m_pm.FindControl(FrameImage(frame - 1))) before->SetVisible(false);
  if (ui::Control* now = m_pm.FindControl(FrameImage(frame))) now->SetVisible(true);
}

void CAutoUpdater::StartAnimation() {
  // Only one animation thread exists at a time; after StopAnimation has joined it, joinable() is
  // false and a new one may start.
  if (animation_.joinable()) return;
  animationStop_ = false;
  animation_ = std::thread([this] {
    int frame = 0;
    std::unique_lock<std::mutex> lock(animationLock_);
    // checkDone is read once per frame, so setting it without notifying ends the loop within 200
    // ms.
    while (!animationStop_ && !checkDone) {
      // Posted: the window never waits for this thread, so it can join it.
      PostMessage(ANIMATION_MSG, static_cast<ui::MsgParamW>(frame), 0);
      animationWake_.wait_for(lock, kFrameTime, [this] { return animationStop_; });
      frame = (frame + 1) % kFrames;
    }
  });
}

void CAutoUpdater::StopAnimation() {
  {
    std::lock_guard<std::mutex> lock(animationLock_);
    animationStop_ = true;
  }
  animationWake_.notify_all();
  // The join happens on the window thread. That is safe because the animation thread only posts
  // and never waits for the window.
  if (animation_.joinable()) animation_.join();
}

void CAutoUpdater::OnPoll() {
  // acted_ keeps a timer message that was already queued from acting a second time after the timer
  // is killed.
  if (acted_) return;
  const int state = checker_.state.load();
  switch (state) {
    case UPDATE_NEEDED: {
      acted_ = true;
      KillTimer(TIMER_UPDATE_POLL);
      const int answer = ShowPopBox(this, "update_now", GetLangText("msg_need_update"));
      // The update program is started only for answer 1. Its result is not looked at, and the
      // client quits in either case.
      if (answer == 1) {
        checkDone = true;
        actions_.startUpdater(checker_.UpdaterProgram(), CurrentLanguage());
      }
      checkDone = true;
      StopAnimation();
      actions_.quit();
      break;
    }
    case UPDATE_NONE:
      acted_ = true;
      KillTimer(TIMER_UPDATE_POLL);
      checkDone = true;
      // OpenSignIn destroys this window; nothing after it in this case reads a member.
      OpenSignIn();
      break;
    case UPDATE_CHECK_FAILED: {
      acted_ = true;
      KillTimer(TIMER_UPDATE_POLL);
      checkDone = true;
      OpenSignIn();
      // Not waited for, owned by no window, and made after the sign-in
      // window so that it shows over it instead of behind it. This object
      // stays valid until the message is handled.
      auto* box = new CPopBox("ok", GetLangText("msg_checkupdate_err"));
      if (!box->ShowBox(nullptr)) delete box;
      break;
    }
    case UPDATE_NO_VERSION:
      acted_ = true;
      KillTimer(TIMER_UPDATE_POLL);
      // The box is owned by this window and shown before the animation stops and the program
      // quits.
      ShowPopBox(this, "ok", GetLangText("msg_no_version"));
      checkDone = true;
      StopAnimation();
      actions_.quit();
      break;
    default:
      break;  // still checking
  }
}

// When openSignIn is empty, the window just closes and nothing else opens.
void CAutoUpdater::OpenSignIn() {
  StopAnimation();
  // The object stays valid until this message is handled; the opener is
  // copied first all the same.
  std::function<void()> open = actions_.openSignIn;
  Destroy();
  if (open) open();
}
