#pragma once
// CAutoUpdater: the small window every start begins with. It shows a
// waiting animation while the update check runs on a worker, polls the
// check's state every 2 s (timer 1029) and acts once on the outcome: the
// sign-in window (no update, or the check failed after saying so), the
// offer to update (the update program is started when the user agrees,
// and the client quits either way), or the end when there is no version
// file at all.
//
// Threads: the window's thread for everything. Its animation thread only
// posts ANIMATION_MSG and ends before the window object goes (the window
// stops and joins it when it acts or is destroyed). The check worker
// touches only the UpdateChecker, which outlives it (TheUpdateChecker is
// never freed; tests keep theirs until the check ended).
// Lifetime: the window deletes itself on its final message.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "ui/core/notify.h"
#include "ui/core/paint_manager.h"
#include "ui/core/window_wnd.h"
#include "windows/ui_base.h"

class UpdateChecker;

inline constexpr uintptr_t TIMER_UPDATE_POLL = 1029;
inline constexpr unsigned kUpdatePollMs = 2000;
// wParam: the animation frame 0..5.
inline constexpr uint32_t ANIMATION_MSG = 3025;

class CAutoUpdater : public CUIBase, public ui::WindowWnd, public ui::INotifyUI {
 public:
  // What the window does besides itself; each has a default for the program.
  struct Actions {
    // Starts the check on a worker (default StartUpdateCheck).
    std::function<void(UpdateChecker&)> startCheck;
    // Opens the sign-in window (after this window is destroyed).
    std::function<void()> openSignIn;
    // Starts the update program with the language code (default
    // platform::StartProgram).
    std::function<bool(const std::string& program, const std::string& language)> startUpdater;
    // Ends the message loop (default ui::PostQuitMessage(0)).
    std::function<void()> quit;
  };

  CAutoUpdater(UpdateChecker& checker, Actions actions);
  ~CAutoUpdater() override;

  // Creates the window (no owner, titled with "volanacc", 800 x 572),
  // shows it with the focus and centres it. nullptr when no window could
  // be made.
  static CAutoUpdater* Open(UpdateChecker& checker, Actions actions);

  std::string GetWindowClassName() const override { return "UpdateFrame"; }
  void Notify(ui::NotifyMsg& msg) override;

 protected:
  ui::MsgResult HandleMessage(uint32_t msg, ui::MsgParamW w, ui::MsgParamL l) override;
  void OnFinalMessage() override { delete this; }

 private:
  void OnPoll();
  void ShowFrame(int frame);
  void StartAnimation();
  void StopAnimation();
  void OpenSignIn();

  ui::PaintManager m_pm;
  UpdateChecker& checker_;
  Actions actions_;
  bool acted_ = false;

  std::thread animation_;
  std::mutex animationLock_;
  std::condition_variable animationWake_;
  bool animationStop_ = false;
};
