#pragma once
// NoticeCheck: after sign-in, once per main window, decides on a service
// notice and shows it as a modal pop-up over the main window on a worker
// thread of its own, then stores the notice's stamp so the pacing holds
// across runs. Nothing is logged (the page address carries account data).
//
// Ownership: the main window owns the NoticeCheck and calls Stop when it
// goes away: Stop ends the pause and closes a shown pop-up without waiting
// (on GTK the pop-up's window calls run on the main thread, so the main
// thread must never block on the worker). What the worker uses lives in a
// state it shares with the NoticeCheck, so it outlives whichever ends last;
// the settings store is a process object; the main window must stay until
// the process ends (it only hides), since the pop-up sends to it.
//
// Threads: Start, Stop and the destructor on the main window's thread; the
// seams' functions are called on the worker.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "windows/notice_choice.h"

namespace ui {
class WindowWnd;
}
class SettingStore;
class CPopWnd;

struct NoticeSeams {
  ui::WindowWnd* mainWindow = nullptr;     // parent of the pop-up, gets WM_SHOW_PAYPAGE
  // Sets the main window's ExpiryReminderFlag; called under the check's
  // lock and never once Stop has returned.
  std::function<void()> setExpiryReminder;
  NoticeAccount account;                    // as received at sign-in
  std::string versionIni;                   // ConfigDir() + "version.ini"
  std::string notifyUrl;                    // ServiceEndpoints().notifyUrl
  SettingStore* settings = nullptr;         // Settings()
  // The pause before the pop-up (5000 ms); tests shorten it.
  unsigned delayMs = 5000;
  // The clock: today's date and the time now; the system's by default.
  std::function<std::string()> today;
  std::function<int64_t()> now;
  // Shows the pop-up modally and returns when it closed; false when it could
  // not be created. Default: ShowNotice over mainWindow.
  std::function<bool(CPopWnd*)> show;
};

class NoticeCheck {
 public:
  explicit NoticeCheck(NoticeSeams seams);
  ~NoticeCheck();
  NoticeCheck(const NoticeCheck&) = delete;
  NoticeCheck& operator=(const NoticeCheck&) = delete;

  // Starts the worker (once).
  void Start();
  // Ends the pause and closes a shown pop-up; does not wait.
  void Stop();
  // Waits up to `ms` for the worker to end; true when it has.
  bool WaitDone(unsigned ms);

  // The decision of the run and whether a pop-up was shown and closed, for
  // tests (valid once WaitDone returned true).
  NoticeChoice Choice() const;
  bool Shown() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
  std::thread worker_;
};
