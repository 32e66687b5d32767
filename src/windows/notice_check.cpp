#include "windows/notice_check.h"

#include <chrono>
#include <ctime>

#include "settings/date_helpers.h"
#include "settings/setting_store.h"
#include "ui/core/messages.h"
#include "windows/pop_wnd.h"

struct NoticeCheck::State {
  explicit State(NoticeSeams s) : seams(std::move(s)) {}
  void Run();

  const NoticeSeams seams;
  std::mutex m;
  std::condition_variable cv;
  // Guarded by m.
  bool stopping = false, done = false, shown = false;
  CPopWnd* popup = nullptr;  // set while the pop-up lives
  NoticeChoice choice;
};

NoticeCheck::NoticeCheck(NoticeSeams seams) {
  if (!seams.today) seams.today = TodayText;
  if (!seams.now) seams.now = [] { return static_cast<int64_t>(std::time(nullptr)); };
  if (!seams.show) {
    ui::WindowWnd* parent = seams.mainWindow;
    seams.show = [parent](CPopWnd* pop) { return ShowNotice(parent, pop); };
  }
  state_ = std::make_shared<State>(std::move(seams));
}

NoticeCheck::~NoticeCheck() {
  Stop();
  if (!worker_.joinable()) return;
  if (WaitDone(0))
    worker_.join();
  else
    worker_.detach();  // it holds its own share of the state
}

void NoticeCheck::Start() {
  if (worker_.joinable() || !state_->seams.settings) return;
  worker_ = std::thread([state = state_] { state->Run(); });
}

void NoticeCheck::Stop() {
  std::lock_guard<std::mutex> lock(state_->m);
  state_->stopping = true;
  // The pop-up clears `popup` under this lock before it deletes itself.
  if (state_->popup) state_->popup->PostMessage(ui::UIMSG_CLOSE, 1);
  state_->cv.notify_all();
}

bool NoticeCheck::WaitDone(unsigned ms) {
  std::unique_lock<std::mutex> lock(state_->m);
  return state_->cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return state_->done; });
}

NoticeChoice NoticeCheck::Choice() const {
  std::lock_guard<std::mutex> lock(state_->m);
  return state_->choice;
}

bool NoticeCheck::Shown() const {
  std::lock_guard<std::mutex> lock(state_->m);
  return state_->shown;
}

void NoticeCheck::State::Run() {
  SettingStore& settings = *seams.settings;
  const std::string user = settings.Username();
  const NoticeChoice chosen = ChooseNotice(
      seams.versionIni, seams.account, user,
      {settings.AdsNotifyDate(), settings.FreeNotifyDate(), settings.VipNotifyDate()}, seams.today(),
      seams.now());
  std::unique_lock<std::mutex> lock(m);
  // Only before Stop, and under the lock Stop takes: once Stop has returned
  // the main window may go.
  if (chosen.expiryReminder && seams.setExpiryReminder && !stopping) seams.setExpiryReminder();
  choice = chosen;
  auto finish = [this](std::unique_lock<std::mutex>& held) {
    done = true;
    held.unlock();
    cv.notify_all();
  };
  if (chosen.title.empty()) return finish(lock);
  cv.wait_for(lock, std::chrono::milliseconds(seams.delayMs), [this] { return stopping; });
  if (stopping) return finish(lock);
  lock.unlock();

  const bool secure = seams.notifyUrl.rfind("https://", 0) == 0;
  const std::string url =
      BuildNoticeUrl(seams.notifyUrl, chosen.key,
                     NoticeParameters(seams.account, user, settings.Password(), secure));
  auto* pop = new CPopWnd(chosen.title, url);
  pop->onGone = [this] {
    std::lock_guard<std::mutex> held(m);
    popup = nullptr;
  };
  lock.lock();
  if (stopping) {
    lock.unlock();
    delete pop;
    lock.lock();
    return finish(lock);
  }
  popup = pop;
  lock.unlock();
  // A Stop between here and the window's creation finds no window yet to
  // post to; the pop-up then closes at once.
  pop->stopRequested = [this] {
    std::lock_guard<std::mutex> held(m);
    return stopping;
  };
  const bool ok = seams.show(pop);
  lock.lock();
  popup = nullptr;
  if (!ok) return finish(lock);
  shown = true;
  lock.unlock();
  // Stored only now: the user has seen the notice.
  const NoticeKind kind = chosen.kind == "ads"    ? NoticeKind::Advertisement
                          : chosen.kind == "free" ? NoticeKind::Upgrade
                                                  : NoticeKind::Expiry;
  settings.SaveNoticeStamp(kind, chosen.stamp);
  lock.lock();
  finish(lock);
}
